#!/usr/bin/env python3
"""The separation networks in PyTorch, for timing the program against them.

The same steps as the NumPy reference of the tests (tests/stems/reference/),
in single precision on PyTorch's own operators: convolutions, matrix
products, softmax, norms and the transform as library calls.

    torch_counterpart.py v4 WEIGHTS | v3 WEIGHTS | spleeter  [--threads N] [--runs R]

v4 and v3 run one 343,980-sample segment through the network with the given
weights file (the program's generated one); spleeter runs one stem network on
a 512 x 1024 chunk with seeded weights of the full model's shapes. Prints the
minimum wall-clock and process CPU seconds and every run's wall-clock
seconds as "min <s> cpu <s> runs <s> ...".
"""

import argparse
import math
import os
import sys
import time

import numpy as np
import torch
import torch.nn.functional as F

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "stems", "reference"))
import demucs_v4 as ref4  # noqa: E402  (the weights reader only)

SEGMENT = 343980
EPS = 1e-5


def load(path, magics):
    data = open(path, "rb").read()
    magic = int.from_bytes(data[:4], "little")
    if magic not in magics:
        raise SystemExit("unexpected weights file: %s" % path)
    records = ref4.read_records(data)
    return magic, {k: torch.from_numpy(np.ascontiguousarray(v, dtype=np.float32)) for k, v in records.items()}


# ---------------------------------------------------------------- layers

def out_size(length, pad, taps, stride):
    return -(-(length + 2 * pad - taps) // stride) + 1


def conv(x, w, b, stride, pad, dilation=1):
    """x (N, I, L), w (O, I, K); the output length rounded up, zero beyond the input."""
    length, taps = x.shape[-1], w.shape[2]
    lout = out_size(length, pad, taps, stride)
    need = (lout - 1) * stride + (taps - 1) * dilation + 1
    right = max(0, need - pad - length)
    return F.conv1d(F.pad(x, (pad, right)), w, b, stride=stride, dilation=dilation)


def conv_tr(x, w, b, stride):
    return F.conv_transpose1d(x, w, b, stride=stride)


def group_norm(x, weight, bias, groups):
    """x (N, C, T), the variance divided by n - 1: PyTorch's norm (which divides
    by n) with the epsilon and the result rescaled to match."""
    n = x.shape[1] // groups * x.shape[2]
    r = (n - 1) / n
    y = F.group_norm(x, groups, eps=EPS * r) * math.sqrt(r)
    return y * weight[None, :, None] + bias[None, :, None]


def layer_norm(x, weight, bias):
    n = x.shape[-1]
    r = (n - 1) / n
    return F.layer_norm(x, (n,), eps=EPS * r) * math.sqrt(r) * weight + bias


def dconv(w, p, y):
    for j, dilation in ((0, 1), (1, 2)):
        q = "%s.dconv.layers.%d" % (p, j)
        t = y.shape[-1]
        h = conv(y, w[q + ".0.weight"], w[q + ".0.bias"], 1, dilation, dilation)[..., :t]
        h = F.gelu(group_norm(h, w[q + ".1.weight"], w[q + ".1.bias"], 1))
        h = F.conv1d(h, w[q + ".3.weight"], w[q + ".3.bias"])
        h = group_norm(h, w[q + ".4.weight"], w[q + ".4.bias"], 1)
        y = y + F.glu(h, 1) * w[q + ".6.scale"][None, :, None]
    return y


def freq_encoder(w, i, x):
    """(Cin, F, T) -> (C, F / 4, T)."""
    p = "encoder.%d" % i
    a = x.permute(2, 0, 1)                                       # (T, Cin, F)
    b = F.gelu(conv(a, w[p + ".conv.weight"], w[p + ".conv.bias"], 4, 2))
    c = b.permute(2, 1, 0).contiguous()                          # (F', C, T)
    c = dconv(w, p, c)
    e = F.conv1d(c, w[p + ".rewrite.weight"], w[p + ".rewrite.bias"])
    return F.glu(e, 1).permute(1, 0, 2).contiguous()


def time_encoder(w, i, x):
    p = "tencoder.%d" % i
    a = F.gelu(conv(x, w[p + ".conv.weight"], w[p + ".conv.bias"], 4, 2))
    a = dconv(w, p, a)
    return F.glu(F.conv1d(a, w[p + ".rewrite.weight"], w[p + ".rewrite.bias"]), 1)


def conv3x3(x, w, b):
    return F.conv2d(x[None], w, b, padding=1)[0]


def freq_conv_tr(w, p, y):
    """(C, F, T) -> (O, (F - 1) 4 + 8, T)."""
    z = conv_tr(y.permute(2, 0, 1), w[p + ".conv_tr.weight"][:, :, :, 0], w[p + ".conv_tr.bias"], 4)
    return z.permute(1, 2, 0)


def freq_decoder(w, i, x, skip, last):
    p = "decoder.%d" % i
    y = F.glu(conv3x3(x + skip, w[p + ".rewrite.weight"], w[p + ".rewrite.bias"]), 0)
    y = dconv(w, p, y.permute(1, 0, 2).contiguous()).permute(1, 0, 2)
    z = freq_conv_tr(w, p, y)
    if not last:
        z = F.gelu(z)
    return z[:, 2:-2, :].contiguous()


def time_decoder(w, i, x, skip, length, last):
    p = "tdecoder.%d" % i
    y = F.glu(conv(x + skip, w[p + ".rewrite.weight"], w[p + ".rewrite.bias"], 1, 1), 1)
    y = dconv(w, p, y)
    z = conv_tr(y, w[p + ".conv_tr.weight"], w[p + ".conv_tr.bias"], 4)
    if not last:
        z = F.gelu(z)
    return z[:, :, 2:2 + length]


# ---------------------------------------------------------------- transformer

def sin_embedding_2d(d, h, w):
    half = d // 2
    div = torch.exp(torch.arange(0, half, 2, dtype=torch.float64) * (-math.log(10000.0) / half))
    e = torch.zeros((d, h, w), dtype=torch.float64)
    x = torch.arange(w, dtype=torch.float64)[None, None, :]
    y = torch.arange(h, dtype=torch.float64)[None, :, None]
    e[0:half:2] = torch.sin(x * div[:, None, None]).expand(-1, h, -1)
    e[1:half:2] = torch.cos(x * div[:, None, None]).expand(-1, h, -1)
    e[half::2] = torch.sin(y * div[:, None, None]).expand(-1, -1, w)
    e[half + 1::2] = torch.cos(y * div[:, None, None]).expand(-1, -1, w)
    return e.float()


def sin_embedding_time(length, channels):
    half = channels // 2
    r = torch.arange(half, dtype=torch.float64) / (half - 1)
    phase = torch.arange(length, dtype=torch.float64)[:, None] / (10000.0 ** r)[None, :]
    return torch.cat([torch.cos(phase), torch.sin(phase)], dim=1).float()


def encoder_layer(w, p, q, k, cross, heads=8):
    attn = ".cross_attn" if cross else ".self_attn"
    qn = layer_norm(q, w[p + ".norm1.weight"], w[p + ".norm1.bias"])
    kn = layer_norm(k, w[p + ".norm2.weight"], w[p + ".norm2.bias"]) if cross else qn
    win, bin_ = w[p + attn + ".in_proj_weight"], w[p + attn + ".in_proj_bias"]
    c = q.shape[1]
    d = c // heads
    # The scale on the queries before the product, as PyTorch's own attention does.
    qq = (F.linear(qn, win[:c], bin_[:c]) / math.sqrt(d)).reshape(-1, heads, d).transpose(0, 1)
    kk = F.linear(kn, win[c:2 * c], bin_[c:2 * c]).reshape(-1, heads, d).transpose(0, 1)
    vv = F.linear(kn, win[2 * c:], bin_[2 * c:]).reshape(-1, heads, d).transpose(0, 1)
    s = torch.softmax(torch.bmm(qq, kk.transpose(1, 2)), dim=-1)
    a = torch.bmm(s, vv).transpose(0, 1).reshape(-1, c)
    del s
    o = F.linear(a, w[p + attn + ".out_proj.weight"], w[p + attn + ".out_proj.bias"])
    q = q + w[p + ".gamma_1.scale"] * o
    norm = ".norm3" if cross else ".norm2"
    x3 = layer_norm(q, w[p + norm + ".weight"], w[p + norm + ".bias"])
    hidden = F.gelu(F.linear(x3, w[p + ".linear1.weight"], w[p + ".linear1.bias"]))
    q = q + w[p + ".gamma_2.scale"] * F.linear(hidden, w[p + ".linear2.weight"], w[p + ".linear2.bias"])
    var, mean = torch.var_mean(q, unbiased=True)
    return (q - mean) * torch.rsqrt(var + EPS) * w[p + ".norm_out.weight"] + w[p + ".norm_out.bias"]


def crosstransformer(w, x, xt):
    c, f, t = x.shape
    tok = x.permute(2, 1, 0).reshape(t * f, c)
    emb = sin_embedding_2d(c, f, t).permute(2, 1, 0).reshape(t * f, c)
    xs = layer_norm(tok, w["crosstransformer.norm_in.weight"], w["crosstransformer.norm_in.bias"]) + emb
    ts = xt.T
    ts = layer_norm(ts, w["crosstransformer.norm_in_t.weight"], w["crosstransformer.norm_in_t.bias"]) \
        + sin_embedding_time(ts.shape[0], c)
    for layer in range(5):
        pf, pt = "crosstransformer.layers.%d" % layer, "crosstransformer.layers_t.%d" % layer
        if layer % 2 == 0:
            xs = encoder_layer(w, pf, xs, xs, False)
            ts = encoder_layer(w, pt, ts, ts, False)
        else:
            before = xs
            xs = encoder_layer(w, pf, xs, ts, True)
            ts = encoder_layer(w, pt, ts, before, True)
    return xs.reshape(t, f, c).permute(2, 1, 0).contiguous(), ts.T.contiguous()


# ---------------------------------------------------------------- transform

WINDOW = None


def hann():
    global WINDOW
    if WINDOW is None:
        WINDOW = torch.hann_window(4096, periodic=True)
    return WINDOW


def stft(signal):
    """(2, n) -> (2, 2049, n // 1024 + 1), mirrored ends, scaled by 1/64."""
    padded = torch.cat([signal[:, :2048].flip(1), signal, signal[:, -2048:].flip(1)], dim=1)
    return torch.stft(padded, 4096, 1024, window=hann(), center=False, return_complex=True) / 64.0


def istft(spectrum, n):
    frames = spectrum.shape[2]
    window = hann()
    frames_time = torch.fft.irfft(spectrum.transpose(1, 2) * 64.0, n=4096, dim=2) * window   # (2, frames, 4096)
    total = (n // 1024) * 1024 + 4096
    size = max(total, 1024 * (frames - 1) + 4096)
    acc = F.fold(frames_time.transpose(1, 2), (1, size), (1, 4096), stride=(1, 1024)).reshape(2, -1)
    env = F.fold((window ** 2)[None, :, None].expand(1, 4096, frames), (1, size), (1, 4096),
                 stride=(1, 1024)).reshape(-1)
    out = acc / (env + 1e-8)
    return out[:, 2048:2048 + n]


def mirror_pad(x, left, right):
    return torch.cat([x[:, :left].flip(1), x, x[:, x.shape[1] - right:].flip(1)], dim=1)


def spectrogram_input(mix):
    s = mix.shape[1]
    spec_frames = -(-s // 1024)
    pad_left, pad_right = 1536, spec_frames * 1024 - s + 1536
    z = stft(mirror_pad(mix, pad_left, pad_right))[:, :, 2:-2]
    x = torch.view_as_real(z[:, :2048]).permute(0, 3, 1, 2).reshape(4, 2048, -1).contiguous()
    var, mean = torch.var_mean(x, unbiased=True)
    dev = var.sqrt()
    x = (x - mean) / (dev + EPS)
    xt = mix[None]
    vt, mt = torch.var_mean(xt, unbiased=True)
    dt = vt.sqrt()
    xt = (xt - mt) / (dt + EPS)
    return x, xt, (mean, dev, mt, dt, pad_left, spec_frames)


def sources_out(x, xt, norm, sources, s):
    mean, dev, mt, dt, pad_left, spec_frames = norm
    padded_length = spec_frames * 1024 + 3072
    out = torch.empty((sources, 2, s))
    for src in range(sources):
        spectrum = torch.zeros((2, 2049, padded_length // 1024 + 1), dtype=torch.complex64)
        part = x[4 * src:4 * src + 4].reshape(2, 2, 2048, -1) * dev + mean
        spectrum[:, :2048, 2:2 + x.shape[2]] = torch.complex(part[:, 0], part[:, 1])
        signal = istft(spectrum, padded_length)
        out[src] = xt[0, 2 * src:2 * src + 2] * dt + mt + signal[:, pad_left:pad_left + s]
    return out


def sampler(w, name, v):
    wt = w[name + ".weight"][:, :, 0]
    return torch.einsum("oi,i...->o...", wt, v) + w[name + ".bias"].reshape((-1,) + (1,) * (v.dim() - 1))


def forward_v4(w, four, mix):
    s = mix.shape[1]
    x, xt, norm = spectrogram_input(mix)
    freq_skips, time_skips = [], []
    for i in range(4):
        xt = time_encoder(w, i, xt)
        x = freq_encoder(w, i, x)
        if i == 0:
            x = x + 2.0 * w["freq_emb.embedding.weight"].T[:, :, None]
        freq_skips.append(x)
        time_skips.append(xt)
    x = sampler(w, "channel_upsampler", x)
    xt = sampler(w, "channel_upsampler_t", xt[0])
    x, xt = crosstransformer(w, x, xt)
    x = sampler(w, "channel_downsampler", x)
    xt = sampler(w, "channel_downsampler_t", xt)[None]
    lengths = [5375, 21499, 85995, s]
    for i in range(4):
        x = freq_decoder(w, i, x, freq_skips[3 - i], i == 3)
        xt = time_decoder(w, i, xt, time_skips[3 - i], lengths[i], i == 3)
    return sources_out(x, xt, norm, 4 if four else 6, s)


# ---------------------------------------------------------------- v3

def group_norm_positions(x, weight, bias, groups):
    c, f, t = x.shape
    return group_norm(x.reshape(1, c, f * t), weight, bias, groups).reshape(c, f, t)


def lstm(w, p, x):
    """Two bidirectional layers over the rows of x (T, In)."""
    params = []
    for k in range(2):
        for s in ("l%d" % k, "l%d_reverse" % k):
            params += [w[p + ".3.lstm.weight_ih_" + s], w[p + ".3.lstm.weight_hh_" + s],
                       w[p + ".3.lstm.bias_ih_" + s], w[p + ".3.lstm.bias_hh_" + s]]
    hidden = params[1].shape[1]
    h0 = torch.zeros(4, 1, hidden)
    out, _, _ = torch._VF.lstm(x[:, None, :], (h0, h0), params, True, 2, 0.0, False, True, False)
    return out[:, 0, :]


def local_attention(w, p, x):
    def proj(name, v):
        return F.conv1d(v, w[p + ".4." + name + ".weight"], w[p + ".4." + name + ".bias"])

    q, k, v = proj("query", x)[0], proj("key", x)[0], proj("content", x)[0]
    e = 0.5 * torch.sigmoid(proj("query_decay", x)[0])       # (16, T)
    channels, steps = q.shape
    cd = channels // 4
    idx = torch.arange(steps, dtype=torch.float32)
    dist = (idx[:, None] - idx[None, :]).abs()                # (t, s)
    decay = torch.arange(1, 5, dtype=torch.float32)[:, None] * e.reshape(4, 4, steps)   # (h, f, s)
    score = torch.bmm(k.reshape(4, cd, steps).transpose(1, 2), q.reshape(4, cd, steps)) / math.sqrt(cd)
    score = score - dist[None] / 2.0 * decay.sum(1)[:, None, :]
    score[:, torch.arange(steps), torch.arange(steps)] = -100.0
    score = torch.softmax(score, dim=1)
    r = torch.bmm(v.reshape(4, cd, steps), score).reshape(channels, steps)
    return x + proj("proj", r[None])


def deep_dconv(w, prefix, y):
    for j, dilation in ((0, 1), (1, 2)):
        p = "%s.dconv.layers.%d" % (prefix, j)
        t = y.shape[-1]
        u = conv(y, w[p + ".0.weight"], w[p + ".0.bias"], 1, dilation, dilation)[..., :t]
        u = F.gelu(group_norm(u, w[p + ".1.weight"], w[p + ".1.bias"], 1))
        seq = u[0].T
        m = F.linear(lstm(w, p, seq), w[p + ".3.linear.weight"], w[p + ".3.linear.bias"]) + seq
        u = local_attention(w, p, m.T[None])
        u = F.conv1d(u, w[p + ".5.weight"], w[p + ".5.bias"])
        u = group_norm(u, w[p + ".6.weight"], w[p + ".6.bias"], 1)
        y = y + F.glu(u, 1) * w[p + ".8.scale"][None, :, None]
    return y


def forward_v3(w, mix):
    s = mix.shape[1]
    x, xt, norm = spectrogram_input(mix)
    freq_skips, time_skips = [], []
    for i in range(4):
        xt = time_encoder(w, i, xt)
        x = freq_encoder(w, i, x)
        if i == 0:
            x = x + 2.0 * w["freq_emb.embedding.weight"].T[:, :, None]
        freq_skips.append(x)
        time_skips.append(xt)
    xt = conv(xt, w["tencoder.4.conv.weight"], w["tencoder.4.conv.bias"], 4, 2)
    # Encoder 4 of the frequency branch, with the time branch injected.
    a = torch.einsum("oik,ikt->ot", w["encoder.4.conv.weight"][:, :, :, 0], x) + w["encoder.4.conv.bias"][:, None]
    y = F.gelu(group_norm(a[None] + xt, w["encoder.4.norm1.weight"], w["encoder.4.norm1.bias"], 4))
    y = deep_dconv(w, "encoder.4", y)
    y = F.conv1d(y, w["encoder.4.rewrite.weight"], w["encoder.4.rewrite.bias"])
    x = F.glu(group_norm(y, w["encoder.4.norm2.weight"], w["encoder.4.norm2.bias"], 4), 1)[0][:, None, :]
    skip_4 = x
    # The shared encoder 5 and decoder 0.
    y = conv(x[:, 0, :][None], w["encoder.5.conv.weight"], w["encoder.5.conv.bias"], 2, 1)
    y = F.gelu(group_norm(y, w["encoder.5.norm1.weight"], w["encoder.5.norm1.bias"], 4))
    y = deep_dconv(w, "encoder.5", y)
    y = F.conv1d(y, w["encoder.5.rewrite.weight"], w["encoder.5.rewrite.bias"])
    shared = F.glu(group_norm(y, w["encoder.5.norm2.weight"], w["encoder.5.norm2.bias"], 4), 1)
    y = conv(shared, w["decoder.0.rewrite.weight"], w["decoder.0.rewrite.bias"], 1, 1)
    pre = F.glu(group_norm(y, w["decoder.0.norm1.weight"], w["decoder.0.norm1.bias"], 4), 1)
    z = conv_tr(pre, w["decoder.0.conv_tr.weight"], w["decoder.0.conv_tr.bias"], 2)
    x = F.gelu(group_norm(z, w["decoder.0.norm2.weight"], w["decoder.0.norm2.bias"], 4))[:, :, 1:1 + 336]
    # Frequency decoder 1 and time decoder 0.
    y = conv3x3(x[0][:, None, :] + skip_4, w["decoder.1.rewrite.weight"], w["decoder.1.rewrite.bias"])
    pre = F.glu(group_norm_positions(y, w["decoder.1.norm1.weight"], w["decoder.1.norm1.bias"], 4), 0)
    z = freq_conv_tr(w, "decoder.1", pre)
    x = F.gelu(group_norm_positions(z.contiguous(), w["decoder.1.norm2.weight"], w["decoder.1.norm2.bias"], 4))
    z = conv_tr(pre[:, 0, :][None], w["tdecoder.0.conv_tr.weight"], w["tdecoder.0.conv_tr.bias"], 4)
    xt = F.gelu(group_norm(z, w["tdecoder.0.norm2.weight"], w["tdecoder.0.norm2.bias"], 4))
    xt = xt[:, :, 2:2 + time_skips[3].shape[2]]
    for d in range(4):
        rows = freq_skips[2 - d].shape[1] if d < 3 else 2048
        length = time_skips[2 - d].shape[2] if d < 3 else s
        p = "decoder.%d" % (d + 2)
        y = F.glu(conv3x3(x + freq_skips[3 - d], w[p + ".rewrite.weight"], w[p + ".rewrite.bias"]), 0)
        z = freq_conv_tr(w, p, y)
        if d < 3:
            z = F.gelu(z)
        x = z[:, 2:2 + rows, :].contiguous()
        p = "tdecoder.%d" % (d + 1)
        y = F.glu(conv(xt + time_skips[3 - d], w[p + ".rewrite.weight"], w[p + ".rewrite.bias"], 1, 1), 1)
        z = conv_tr(y, w[p + ".conv_tr.weight"], w[p + ".conv_tr.bias"], 4)
        if d < 3:
            z = F.gelu(z)
        xt = z[:, :, 2:2 + length]
    return sources_out(x, xt, norm, 4, s)


# ---------------------------------------------------------------- Spleeter

ENCODER = [16, 32, 64, 128, 256, 512]
DECODER = [256, 128, 64, 32, 16, 1]


def spleeter_weights(seed=5):
    g = torch.Generator().manual_seed(seed)

    def conv_w(o, i, k):
        return torch.randn((o, i, k, k), generator=g) / math.sqrt(i * k * k)

    def norm(c):
        return 1.0 + 0.1 * torch.randn(c, generator=g), 0.1 * torch.randn(c, generator=g)

    net = {"enc": [], "dec": [], "enorm": [], "dnorm": []}
    for k in range(6):
        cin = 2 if k == 0 else ENCODER[k - 1]
        net["enc"].append((conv_w(ENCODER[k], cin, 5), 0.01 * torch.randn(ENCODER[k], generator=g)))
        net["enorm"].append(norm(ENCODER[k]))
    for k in range(6):
        cin = ENCODER[5] if k == 0 else ENCODER[5 - k] + DECODER[k - 1]
        # Transposed: (in, out, kh, kw).
        net["dec"].append((conv_w(cin, DECODER[k], 5).reshape(cin, DECODER[k], 5, 5) * math.sqrt(cin / DECODER[k]),
                           0.01 * torch.randn(DECODER[k], generator=g)))
        net["dnorm"].append(norm(DECODER[k]))
    net["final"] = (conv_w(2, DECODER[5], 4), 0.01 * torch.randn(2, generator=g))
    return net


def forward_spleeter(net, x):
    """x (1, 2, 512, 1024): the network's mask times its input."""
    skips = []
    y = x
    for k in range(6):
        w, b = net["enc"][k]
        raw = F.conv2d(F.pad(y, (1, 2, 1, 2)), w, b, stride=2)     # "same" padding at stride 2
        skips.append(raw)
        if k < 5:
            s, t = net["enorm"][k]
            y = F.elu(raw * s[None, :, None, None] + t[None, :, None, None])
    d = skips[5]
    for k in range(6):
        w, b = net["dec"][k]
        t = F.conv_transpose2d(d, w, b, stride=2, padding=2, output_padding=1)
        s, sh = net["dnorm"][k]
        t = F.elu(t) * s[None, :, None, None] + sh[None, :, None, None]
        d = torch.cat([skips[4 - k], t], dim=1) if k < 5 else t
    w, b = net["final"]
    m = F.conv2d(F.pad(d, (3, 3, 3, 3)), w, b, dilation=2)
    return x * torch.sigmoid(m)


# ---------------------------------------------------------------- timing

def segment_mix():
    t = torch.arange(SEGMENT, dtype=torch.float64) / 44100.0
    g = torch.Generator().manual_seed(7)
    n = 0.05 * (2 * torch.rand((2, SEGMENT), generator=g, dtype=torch.float64) - 1)
    mix = torch.stack([0.3 * torch.sin(2 * math.pi * 110.0 * t),
                       0.3 * torch.sin(2 * math.pi * 165.0 * t) + 0.1 * torch.sin(2 * math.pi * 1870.0 * t)]) + n
    return mix.float()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("network", choices=["v4", "v3", "spleeter"])
    parser.add_argument("weights", nargs="?")
    parser.add_argument("--threads", type=int, default=1)
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    torch.set_num_threads(args.threads)
    torch.set_num_interop_threads(1)
    torch.set_grad_enabled(False)

    if args.network == "v4":
        magic, w = load(args.weights, (0x646D6334, 0x646D6336))
        mix = segment_mix()
        run = lambda: forward_v4(w, magic == 0x646D6334, mix)  # noqa: E731
    elif args.network == "v3":
        _, w = load(args.weights, (0x646D6333,))
        mix = segment_mix()
        run = lambda: forward_v3(w, mix)  # noqa: E731
    else:
        net = spleeter_weights()
        g = torch.Generator().manual_seed(3)
        chunk = torch.rand((1, 2, 512, 1024), generator=g) * 20.0
        run = lambda: forward_spleeter(net, chunk)  # noqa: E731

    times, cpu = [], []
    for _ in range(args.runs):
        start, start_cpu = time.perf_counter(), time.process_time()
        out = run()
        times.append(time.perf_counter() - start)
        cpu.append(time.process_time() - start_cpu)
        if not torch.isfinite(out).all():
            raise SystemExit("the network's output is not finite")
    print("min %.4f cpu %.4f runs %s" % (min(times), min(cpu), " ".join("%.4f" % t for t in times)))


if __name__ == "__main__":
    main()
