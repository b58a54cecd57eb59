#!/usr/bin/env python3
"""A plain reference of the Demucs v4 network in NumPy, for the tests.

Written from the network's description, not from the program: convolutions
as sums of einsums over their taps, numpy.fft for the transform, attention
spelled out, everything in double precision. It reads a weights file and
stereo inputs and writes the output of every stage, so a test can compare
the program stage by stage.

    demucs_v4.py --weights FILE --cache DIR --job segment:INPUT [--job driver:INPUT ...]

INPUT holds two rows of float32 samples (channel 0, then channel 1), little-
endian. A segment job runs one 343,980-sample segment through the forward
pass; a driver job runs the whole segment-wise inference with blending. Each
job's results go to a folder of DIR named after the hashes of this script,
the weights, the input and the job, and are reused when present; one line
"<job> <folder>" per job is printed. A folder holds <stage>.f32 (float32,
column-major: first index fastest) and index.txt ("<stage> d0 d1 d2" lines).
"""

import argparse
import fcntl
import hashlib
import math
import os
import shutil
import struct
import sys

import numpy as np

SEGMENT = 343980
STRIDE = 257985
EPS = 1e-5


# ---------------------------------------------------------------- weights

def read_records(data):
    """The named records after the magic, each as an array of its dimensions."""
    weights = {}
    pos = 4
    while pos + 8 <= len(data):
        n, m = struct.unpack_from("<ii", data, pos)
        pos += 8
        dims = struct.unpack_from("<%di" % n, data, pos)
        pos += 4 * n
        name = data[pos:pos + m].decode()
        pos += m
        count = int(np.prod(dims)) if n > 0 else 1
        values = np.frombuffer(data, dtype="<f2", count=count, offset=pos).astype(np.float64)
        pos += 2 * count
        # Row-major records: a C-order reshape indexes them as (d0, d1, ...).
        weights[name] = values.reshape(dims) if n > 0 else values
    return weights


def read_weights(path):
    data = open(path, "rb").read()
    magic = struct.unpack_from("<I", data, 0)[0]
    if magic not in (0x646D6334, 0x646D6336):
        raise SystemExit("not a v4 weights file: %s" % path)
    return magic == 0x646D6334, read_records(data)


# ---------------------------------------------------------------- layers

def erf(x):
    # Abramowitz and Stegun 7.1.26: absolute error below 1.5e-7.
    s = np.sign(x)
    a = np.abs(x)
    t = 1.0 / (1.0 + 0.3275911 * a)
    y = 1.0 - (((((1.061405429 * t - 1.453152027) * t) + 1.421413741) * t - 0.284496736) * t
               + 0.254829592) * t * np.exp(-a * a)
    return s * y


def gelu(x):
    return 0.5 * x * (1.0 + erf(x / math.sqrt(2.0)))


def sigmoid(x):
    return 1.0 / (1.0 + np.exp(-x))


def glu(x, axis):
    a, b = np.split(x, 2, axis=axis)
    return a * sigmoid(b)


def out_size(length, pad, taps, stride):
    # Rounded up; the dilation does not enter.
    return -(-(length + 2 * pad - taps) // stride) + 1


def conv_along_last(x, w, b, stride, pad, dilation=1):
    """x (..., I, L), w (O, I, K): y (..., O, L') with y[o, t] = b[o] +
    sum over i, k of w[o, i, k] x[i, t stride - pad + k dilation], zero
    outside the input."""
    length = x.shape[-1]
    taps = w.shape[2]
    lout = out_size(length, pad, taps, stride)
    need = (lout - 1) * stride + (taps - 1) * dilation + 1
    right = max(0, need - pad - length)
    widths = [(0, 0)] * (x.ndim - 1) + [(pad, right)]
    xp = np.pad(x, widths)
    y = 0.0
    for k in range(taps):
        start = k * dilation
        xk = xp[..., start:start + (lout - 1) * stride + 1:stride]
        y = y + np.einsum("oi,...it->...ot", w[:, :, k], xk, optimize=True)
    return y + b[:, None]


def conv_tr_along_last(x, w, b, stride):
    """x (..., I, L), w (I, O, K): y (..., O, (L - 1) stride + K)."""
    length = x.shape[-1]
    taps = w.shape[2]
    shape = x.shape[:-2] + (w.shape[1], (length - 1) * stride + taps)
    y = np.zeros(shape)
    for k in range(taps):
        y[..., k:k + (length - 1) * stride + 1:stride] += np.einsum("io,...it->...ot", w[:, :, k], x, optimize=True)
    return y + b[:, None]


def group_norm(x, weight, bias, groups):
    """x (rows, C, T): per row and group, over the group's channels and time."""
    rows, channels, steps = x.shape
    g = x.reshape(rows, groups, channels // groups, steps)
    mean = g.mean(axis=(2, 3), keepdims=True)
    var = ((g - mean) ** 2).sum(axis=(2, 3), keepdims=True) / (g.shape[2] * steps - 1)
    y = ((g - mean) / np.sqrt(var + EPS)).reshape(rows, channels, steps)
    return y * weight[None, :, None] + bias[None, :, None]


def layer_norm(x, weight, bias):
    """Over the last axis, the variance divided by C - 1."""
    mean = x.mean(axis=-1, keepdims=True)
    var = ((x - mean) ** 2).sum(axis=-1, keepdims=True) / (x.shape[-1] - 1)
    return (x - mean) / np.sqrt(var + EPS) * weight + bias


def dconv(w, prefix, y):
    """The residual branch on y (rows, C, T), in two sub-blocks."""
    for j, dilation in ((0, 1), (1, 2)):
        p = "%s.dconv.layers.%d" % (prefix, j)
        t = y.shape[-1]
        h = conv_along_last(y, w[p + ".0.weight"], w[p + ".0.bias"], 1, dilation, dilation)[..., :t]
        h = gelu(group_norm(h, w[p + ".1.weight"], w[p + ".1.bias"], 1))
        h = conv_along_last(h, w[p + ".3.weight"], w[p + ".3.bias"], 1, 0)
        h = group_norm(h, w[p + ".4.weight"], w[p + ".4.bias"], 1)
        h = glu(h, 1) * w[p + ".6.scale"][None, :, None]
        y = y + h
    return y


def freq_encoder(w, i, x):
    """(Cin, F, T) -> (C, F / 4, T): kernel 8, stride 4 along frequency."""
    p = "encoder.%d" % i
    a = np.moveaxis(x, 1, 2)                      # (Cin, T, F): frequency last
    a = np.moveaxis(a, 0, 1)                      # (T, Cin, F)
    b = gelu(conv_along_last(a, w[p + ".conv.weight"], w[p + ".conv.bias"], 4, 2))  # (T, C, F')
    c = np.transpose(b, (2, 1, 0))                # (F', C, T): rows of frequency, time last
    c = dconv(w, p, c)
    e = conv_along_last(c, w[p + ".rewrite.weight"], w[p + ".rewrite.bias"], 1, 0)  # (F', 2C, T)
    return np.moveaxis(glu(e, 1), 0, 1)           # (C, F', T)


def time_encoder(w, i, x):
    p = "tencoder.%d" % i
    a = gelu(conv_along_last(x, w[p + ".conv.weight"], w[p + ".conv.bias"], 4, 2))
    a = dconv(w, p, a)
    return glu(conv_along_last(a, w[p + ".rewrite.weight"], w[p + ".rewrite.bias"], 1, 0), 1)


def conv3x3(x, w, b):
    """x (I, F, T), w (O, I, 3, 3), padding 1 on both axes."""
    f, t = x.shape[1], x.shape[2]
    xp = np.pad(x, ((0, 0), (1, 1), (1, 1)))
    y = 0.0
    for kh in range(3):
        for kw in range(3):
            y = y + np.einsum("oi,ift->oft", w[:, :, kh, kw], xp[:, kh:kh + f, kw:kw + t], optimize=True)
    return y + b[:, None, None]


def freq_decoder(w, i, x, skip):
    p = "decoder.%d" % i
    y = glu(conv3x3(x + skip, w[p + ".rewrite.weight"], w[p + ".rewrite.bias"]), 0)  # (C, F, T)
    y = np.moveaxis(dconv(w, p, np.moveaxis(y, 0, 1)), 1, 0)
    wt = w[p + ".conv_tr.weight"][:, :, :, 0]     # (C, O, 8)
    z = conv_tr_along_last(np.transpose(y, (2, 0, 1)), wt, w[p + ".conv_tr.bias"], 4)  # (T, O, 4F + 4)
    z = np.transpose(z, (1, 2, 0))                # (O, 4F + 4, T)
    if i < 3:
        z = gelu(z)
    return z[:, 2:-2, :]


def time_decoder(w, i, x, skip, length):
    p = "tdecoder.%d" % i
    y = glu(conv_along_last(x + skip, w[p + ".rewrite.weight"], w[p + ".rewrite.bias"], 1, 1), 1)
    y = dconv(w, p, y)
    z = conv_tr_along_last(y, w[p + ".conv_tr.weight"], w[p + ".conv_tr.bias"], 4)
    if i < 3:
        z = gelu(z)
    return z[:, :, 2:2 + length]


# ---------------------------------------------------------------- transformer

def sin_embedding_2d(d, h, w):
    half = d // 2
    div = np.exp(np.arange(0, half, 2) * (-math.log(10000.0) / half))
    e = np.zeros((d, h, w))
    x = np.arange(w)[None, None, :]
    y = np.arange(h)[None, :, None]
    e[0:half:2] = np.sin(x * div[:, None, None]) + 0 * y
    e[1:half:2] = np.cos(x * div[:, None, None]) + 0 * y
    e[half::2] = np.sin(y * div[:, None, None]) + 0 * x
    e[half + 1::2] = np.cos(y * div[:, None, None]) + 0 * x
    return e


def sin_embedding_time(length, channels):
    half = channels // 2
    r = np.arange(half) / (half - 1)
    phase = np.arange(length)[:, None] / (10000.0 ** r)[None, :]
    return np.concatenate([np.cos(phase), np.sin(phase)], axis=1)


def encoder_layer(w, p, q, k, cross, heads=8):
    """q (Lq, C) attends to k (Lk, C), or to itself; returns the new q."""
    attn = ".cross_attn" if cross else ".self_attn"
    qn = layer_norm(q, w[p + ".norm1.weight"], w[p + ".norm1.bias"])
    kn = layer_norm(k, w[p + ".norm2.weight"], w[p + ".norm2.bias"]) if cross else qn
    win = w[p + attn + ".in_proj_weight"]
    bin_ = w[p + attn + ".in_proj_bias"]
    c = q.shape[1]
    qq = qn @ win[:c].T + bin_[:c]
    kk = kn @ win[c:2 * c].T + bin_[c:2 * c]
    vv = kn @ win[2 * c:].T + bin_[2 * c:]
    d = c // heads
    a = np.empty_like(qq)
    for h in range(heads):
        cols = slice(h * d, (h + 1) * d)
        s = qq[:, cols] @ kk[:, cols].T / math.sqrt(d)   # (Lq, Lk)
        s = np.exp(s - s.max(axis=1, keepdims=True))
        s /= s.sum(axis=1, keepdims=True)
        a[:, cols] = s @ vv[:, cols]
        del s
    o = a @ w[p + attn + ".out_proj.weight"].T + w[p + attn + ".out_proj.bias"]
    q = q + w[p + ".gamma_1.scale"] * o
    norm = ".norm3" if cross else ".norm2"
    x3 = layer_norm(q, w[p + norm + ".weight"], w[p + norm + ".bias"])
    hidden = gelu(x3 @ w[p + ".linear1.weight"].T + w[p + ".linear1.bias"])
    f2 = hidden @ w[p + ".linear2.weight"].T + w[p + ".linear2.bias"]
    q = q + w[p + ".gamma_2.scale"] * f2
    # One group over the whole output, the variance divided by n - 1.
    mean = q.mean()
    var = ((q - mean) ** 2).sum() / (q.size - 1)
    return (q - mean) / math.sqrt(var + EPS) * w[p + ".norm_out.weight"] + w[p + ".norm_out.bias"]


def crosstransformer(w, x, xt):
    """x (C, F, T), xt (C, L): tokens p = f + F t of the frequency branch."""
    c, f, t = x.shape
    tok = np.transpose(x, (2, 1, 0)).reshape(t * f, c)         # row t F + f
    emb = np.transpose(sin_embedding_2d(c, f, t), (2, 1, 0)).reshape(t * f, c)
    xs = layer_norm(tok, w["crosstransformer.norm_in.weight"], w["crosstransformer.norm_in.bias"]) + emb
    ts = xt.T
    ts = layer_norm(ts, w["crosstransformer.norm_in_t.weight"], w["crosstransformer.norm_in_t.bias"]) \
        + sin_embedding_time(ts.shape[0], c)
    for layer in range(5):
        pf = "crosstransformer.layers.%d" % layer
        pt = "crosstransformer.layers_t.%d" % layer
        if layer % 2 == 0:
            xs = encoder_layer(w, pf, xs, xs, False)
            ts = encoder_layer(w, pt, ts, ts, False)
        else:
            before = xs
            xs = encoder_layer(w, pf, xs, ts, True)
            ts = encoder_layer(w, pt, ts, before, True)
    x = np.transpose(xs.reshape(t, f, c), (2, 1, 0))
    return x, ts.T


# ---------------------------------------------------------------- transform

def hann():
    return 0.5 * (1.0 - np.cos(2.0 * math.pi * np.arange(4096) / 4096.0))


def stft(signal):
    """(2, n) -> (2, 2049, n // 1024 + 1), mirrored ends, scaled by 1/64."""
    n = signal.shape[1]
    frames = n // 1024 + 1
    window = hann()
    out = np.empty((2, 2049, frames), dtype=complex)
    for c in range(2):
        x = signal[c]
        padded = np.concatenate([x[:2048][::-1], x, x[-2048:][::-1]])
        idx = 1024 * np.arange(frames)[:, None] + np.arange(4096)[None, :]
        out[c] = (np.fft.rfft(padded[idx] * window, axis=1) / 64.0).T
    return out


def istft(spectrum, n):
    frames = spectrum.shape[2]
    window = hann()
    envelope = np.zeros((n // 1024) * 1024 + 4096)
    for f in range(frames):
        envelope[1024 * f:1024 * f + 4096] += window ** 2
    out = np.empty((2, n))
    for c in range(2):
        acc = np.zeros(n + 4096)
        # The unscaled inverse of the scaled bins, times 1/4096: numpy's inverse.
        frames_time = np.fft.irfft(spectrum[c].T * 64.0, n=4096, axis=1) * window
        for f in range(frames):
            acc[1024 * f:1024 * f + 4096] += frames_time[f] / (envelope[1024 * f:1024 * f + 4096] + 1e-8)
        out[c] = acc[2048:2048 + n]
    return out


def mirror_pad(x, left, right):
    return np.concatenate([x[:, :left][:, ::-1], x, x[:, x.shape[1] - right:][:, ::-1]], axis=1)


# ---------------------------------------------------------------- the network

def forward(w, four, mix, stages=None):
    """One segment (2, 343980) -> sources (J, 2, 343980)."""
    def keep(name, value):
        if stages is not None:
            stages.append((name, value))

    s = mix.shape[1]
    sources = 4 if four else 6
    spec_frames = -(-s // 1024)
    pad_left, pad_right = 1536, spec_frames * 1024 - s + 1536
    z = stft(mirror_pad(mix, pad_left, pad_right))[:, :, 2:-2]
    x = np.empty((4, 2048, z.shape[2]))
    x[0::2] = z[:, :2048].real
    x[1::2] = z[:, :2048].imag
    mean_f = x.mean()
    dev_f = math.sqrt(((x - mean_f) ** 2).sum() / (x.size - 1))
    x = (x - mean_f) / (dev_f + EPS)
    xt = mix[None]
    mean_t = xt.mean()
    dev_t = math.sqrt(((xt - mean_t) ** 2).sum() / (xt.size - 1))
    xt = (xt - mean_t) / (dev_t + EPS)
    keep("x", x)
    keep("time_in", xt)

    freq_skips, time_skips = [], []
    for i in range(4):
        xt = time_encoder(w, i, xt)
        x = freq_encoder(w, i, x)
        if i == 0:
            x = x + 2.0 * w["freq_emb.embedding.weight"].T[:, :, None]
        keep("freq_enc_%d" % i, x)
        keep("time_enc_%d" % i, xt)
        freq_skips.append(x)
        time_skips.append(xt)

    def sampler(name, v):
        return np.einsum("oi,i...->o...", w[name + ".weight"][:, :, 0], v, optimize=True) \
            + w[name + ".bias"].reshape((-1,) + (1,) * (v.ndim - 1))

    x = sampler("channel_upsampler", x)
    xt = sampler("channel_upsampler_t", xt[0])
    x, xt = crosstransformer(w, x, xt)
    keep("freq_transformed", x)
    keep("time_transformed", xt[None])
    x = sampler("channel_downsampler", x)
    xt = sampler("channel_downsampler_t", xt)[None]
    keep("freq_bottleneck", x)
    keep("time_bottleneck", xt)

    lengths = [5375, 21499, 85995, s]
    for i in range(4):
        x = freq_decoder(w, i, x, freq_skips[3 - i])
        xt = time_decoder(w, i, xt, time_skips[3 - i], lengths[i])
        keep("freq_dec_%d" % i, x)
        keep("time_dec_%d" % i, xt)

    out = np.empty((sources, 2, s))
    padded_length = spec_frames * 1024 + 3072
    for src in range(sources):
        spectrum = np.zeros((2, 2049, padded_length // 1024 + 1), dtype=complex)
        for c in range(2):
            spectrum[c, :2048, 2:2 + x.shape[2]] = (x[4 * src + 2 * c] * dev_f + mean_f) \
                + 1j * (x[4 * src + 2 * c + 1] * dev_f + mean_f)
        signal = istft(spectrum, padded_length)
        for c in range(2):
            out[src, c] = (xt[0, 2 * src + c] * dev_t + mean_t) + signal[c, pad_left:pad_left + s]
    keep("sources", out)
    return out


def driver(w, four, audio):
    """The whole signal (2, n): normalised, in blended segments."""
    n = audio.shape[1]
    sources = 4 if four else 6
    mono = audio.mean(axis=0)
    mean = mono.mean()
    dev = math.sqrt(((mono - mean) ** 2).sum() / (n - 1)) if n > 1 else 0.0
    if dev == 0.0:
        dev = 1.0
    work = (audio - mean) / dev
    shifted = np.concatenate([np.zeros((2, 22050 - 4033)), work], axis=1)
    length = shifted.shape[1]
    offsets = list(range(0, length, STRIDE))
    if "DEMUCS_EVERY_SEGMENT" not in os.environ:
        while len(offsets) >= 2 and offsets[-2] + SEGMENT >= length:
            offsets.pop()
    ramp = np.arange(1, 171991) / 171990.0
    weights = np.concatenate([ramp, ramp[::-1]])
    acc = np.zeros((sources, 2, length))
    total = np.zeros(length)
    for offset in offsets:
        chunk = min(length - offset, SEGMENT)
        left = (SEGMENT - chunk) // 2
        mix = np.zeros((2, SEGMENT))
        mix[:, left:left + chunk] = shifted[:, offset:offset + chunk]
        out = forward(w, four, mix)
        acc[:, :, offset:offset + chunk] += weights[:chunk] * out[:, :, left:left + chunk]
        total[offset:offset + chunk] += weights[:chunk]
    result = acc / total
    return result[:, :, 22050 - 4033:] * dev + mean


# ---------------------------------------------------------------- jobs

def digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def write_stages(folder, stages):
    with open(os.path.join(folder, "index.txt"), "w") as index:
        for name, value in stages:
            value = np.asarray(value)
            shape = value.shape + (1,) * (3 - value.ndim)
            index.write("%s %d %d %d\n" % ((name,) + shape))
            with open(os.path.join(folder, name + ".f32"), "wb") as f:
                f.write(value.astype("<f4").tobytes(order="F"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--weights", required=True)
    parser.add_argument("--cache", required=True)
    parser.add_argument("--job", action="append", required=True)
    args = parser.parse_args()

    os.makedirs(args.cache, exist_ok=True)
    script = digest(os.path.abspath(__file__))
    weights_digest = digest(args.weights)
    every = "every" if "DEMUCS_EVERY_SEGMENT" in os.environ else "pruned"
    loaded = None
    for job in args.job:
        kind, path = job.split(":", 1)
        key = hashlib.sha256(("%s %s %s %s %s" % (script, weights_digest, digest(path), kind, every))
                             .encode()).hexdigest()[:24]
        folder = os.path.join(args.cache, "demucs-v4-%s-%s" % (kind, key))
        with open(folder + ".lock", "w") as lock:
            # One computation of a job at a time: a second test of the same job
            # waits and then finds the results; other jobs run side by side.
            fcntl.flock(lock, fcntl.LOCK_EX)
            if not os.path.exists(os.path.join(folder, "index.txt")):
                if loaded is None:
                    loaded = read_weights(args.weights)
                four, w = loaded
                raw = np.fromfile(path, dtype="<f4").astype(np.float64)
                audio = raw.reshape(2, raw.size // 2)
                stages = []
                if kind == "segment":
                    forward(w, four, audio, stages)
                elif kind == "driver":
                    stages.append(("result", driver(w, four, audio)))
                else:
                    raise SystemExit("unknown job: " + kind)
                temp = folder + ".tmp%d" % os.getpid()
                shutil.rmtree(temp, ignore_errors=True)
                os.makedirs(temp)
                write_stages(temp, stages)
                shutil.rmtree(folder, ignore_errors=True)
                os.rename(temp, folder)
        print(job, folder)
        sys.stdout.flush()

if __name__ == "__main__":
    main()
