#!/usr/bin/env python3
"""A plain reference of the Demucs v3 hybrid network in NumPy, for the tests.

Written from the network's description, not from the program, on the layers
of the v4 reference (demucs_v4.py beside it): convolutions as sums of einsums
over their taps, numpy.fft for the transform, the LSTM and the local
attention spelled out step by step, everything in double precision. It reads
a v3 weights file and a stereo segment and writes the output of every stage.

    demucs_v3.py --weights FILE --cache DIR --job segment:INPUT

INPUT holds two rows of 343,980 float32 samples (channel 0, then channel 1),
little-endian. The results go to a folder of DIR named after the hashes of
both scripts, the weights, the input and the job, and are reused when present;
one line "<job> <folder>" is printed. The folder's form is the v4 reference's.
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

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import demucs_v4 as v4  # noqa: E402

EPS = v4.EPS
conv = v4.conv_along_last
conv_tr = v4.conv_tr_along_last
gelu = v4.gelu
glu = v4.glu
sigmoid = v4.sigmoid
group_norm = v4.group_norm


def read_weights(path):
    data = open(path, "rb").read()
    if struct.unpack_from("<I", data, 0)[0] != 0x646D6333:
        raise SystemExit("not a v3 weights file: %s" % path)
    return v4.read_records(data)


def group_norm_positions(x, weight, bias, groups):
    """x (C, F, T): per group of channels over every row and frame."""
    c, f, t = x.shape
    return group_norm(x.reshape(1, c, f * t), weight, bias, groups).reshape(c, f, t)


# ---------------------------------------------------------------- the deep residual branches

def lstm_layer(w, p, k, reverse, x):
    """One direction of LSTM layer k over the rows of x (T, In): (T, H)."""
    s = "l%d%s" % (k, "_reverse" if reverse else "")
    wih, whh = w[p + ".3.lstm.weight_ih_" + s], w[p + ".3.lstm.weight_hh_" + s]
    bih, bhh = w[p + ".3.lstm.bias_ih_" + s], w[p + ".3.lstm.bias_hh_" + s]
    steps, hidden = x.shape[0], whh.shape[1]
    h = np.zeros(hidden)
    c = np.zeros(hidden)
    out = np.zeros((steps, hidden))
    for t in (range(steps - 1, -1, -1) if reverse else range(steps)):
        g = wih @ x[t] + bih + whh @ h + bhh
        i = sigmoid(g[:hidden])
        f = sigmoid(g[hidden:2 * hidden])
        n = np.tanh(g[2 * hidden:3 * hidden])
        o = sigmoid(g[3 * hidden:])
        c = f * c + i * n
        h = o * np.tanh(c)
        out[t] = h
    return out


def lstm(w, p, x):
    for k in range(2):
        x = np.concatenate([lstm_layer(w, p, k, False, x), lstm_layer(w, p, k, True, x)], axis=1)
    return x


def local_attention(w, p, x):
    """x (1, C, T): 4 heads, each query position s over key positions t with
    a decay of -(f + 1) |t - s| / 2 times the query's own weights."""
    def proj(name, v):
        return conv(v, w[p + ".4." + name + ".weight"], w[p + ".4." + name + ".bias"], 1, 0)

    q, k, v = proj("query", x)[0], proj("key", x)[0], proj("content", x)[0]
    e = 0.5 * sigmoid(proj("query_decay", x)[0])   # (16, T)
    channels, steps = q.shape
    cd = channels // 4
    dist = np.abs(np.arange(steps)[:, None] - np.arange(steps)[None, :])   # (t, s)
    r = np.empty_like(q)
    for h in range(4):
        rows = slice(h * cd, (h + 1) * cd)
        score = k[rows].T @ q[rows] / math.sqrt(cd)
        for f in range(4):
            score = score + (-(f + 1) * dist / 2.0) * e[4 * h + f][None, :]
        score[np.arange(steps), np.arange(steps)] = -100.0
        score = np.exp(score - score.max(axis=0, keepdims=True))
        score /= score.sum(axis=0, keepdims=True)
        r[rows] = v[rows] @ score
    return x + proj("proj", r[None])


def deep_dconv(w, prefix, y):
    """The residual branch of encoder 4 or 5 on y (1, C, T)."""
    for j, dilation in ((0, 1), (1, 2)):
        p = "%s.dconv.layers.%d" % (prefix, j)
        t = y.shape[-1]
        u = conv(y, w[p + ".0.weight"], w[p + ".0.bias"], 1, dilation, dilation)[..., :t]
        u = gelu(group_norm(u, w[p + ".1.weight"], w[p + ".1.bias"], 1))
        seq = u[0].T                                   # (T, H)
        m = lstm(w, p, seq) @ w[p + ".3.linear.weight"].T + w[p + ".3.linear.bias"] + seq
        u = local_attention(w, p, m.T[None])
        u = conv(u, w[p + ".5.weight"], w[p + ".5.bias"], 1, 0)
        u = group_norm(u, w[p + ".6.weight"], w[p + ".6.bias"], 1)
        y = y + glu(u, 1) * w[p + ".8.scale"][None, :, None]
    return y


# ---------------------------------------------------------------- the levels

def freq_encoder_4(w, x, inject):
    """(384, 8, 336) and (1, 768, 336) -> (768, 1, 336)."""
    a = np.einsum("oik,ikt->ot", w["encoder.4.conv.weight"][:, :, :, 0], x, optimize=True) \
        + w["encoder.4.conv.bias"][:, None]
    y = gelu(group_norm(a[None] + inject, w["encoder.4.norm1.weight"], w["encoder.4.norm1.bias"], 4))
    y = deep_dconv(w, "encoder.4", y)
    y = conv(y, w["encoder.4.rewrite.weight"], w["encoder.4.rewrite.bias"], 1, 0)
    y = glu(group_norm(y, w["encoder.4.norm2.weight"], w["encoder.4.norm2.bias"], 4), 1)
    return y[0][:, None, :]


def shared_encoder_5(w, x):
    y = conv(x[:, 0, :][None], w["encoder.5.conv.weight"], w["encoder.5.conv.bias"], 2, 1)
    y = gelu(group_norm(y, w["encoder.5.norm1.weight"], w["encoder.5.norm1.bias"], 4))
    y = deep_dconv(w, "encoder.5", y)
    y = conv(y, w["encoder.5.rewrite.weight"], w["encoder.5.rewrite.bias"], 1, 0)
    return glu(group_norm(y, w["encoder.5.norm2.weight"], w["encoder.5.norm2.bias"], 4), 1)


def shared_decoder_0(w, skip):
    y = conv(skip, w["decoder.0.rewrite.weight"], w["decoder.0.rewrite.bias"], 1, 1)
    pre = glu(group_norm(y, w["decoder.0.norm1.weight"], w["decoder.0.norm1.bias"], 4), 1)
    z = conv_tr(pre, w["decoder.0.conv_tr.weight"], w["decoder.0.conv_tr.bias"], 2)
    z = gelu(group_norm(z, w["decoder.0.norm2.weight"], w["decoder.0.norm2.bias"], 4))
    return z[:, :, 1:1 + 336]


def freq_conv_tr(w, p, y):
    """(C, F, T) -> (O, (F - 1) 4 + 8, T) along frequency."""
    z = conv_tr(np.transpose(y, (2, 0, 1)), w[p + ".conv_tr.weight"][:, :, :, 0], w[p + ".conv_tr.bias"], 4)
    return np.transpose(z, (1, 2, 0))


def freq_decoder_1(w, x, skip):
    """x (1, 768, 336) as (768, 1, 336), with skip: out (384, 8, 336) and pre (768, 1, 336)."""
    y = v4.conv3x3(x[0][:, None, :] + skip, w["decoder.1.rewrite.weight"], w["decoder.1.rewrite.bias"])
    pre = glu(group_norm_positions(y, w["decoder.1.norm1.weight"], w["decoder.1.norm1.bias"], 4), 0)
    z = freq_conv_tr(w, "decoder.1", pre)
    return gelu(group_norm_positions(z, w["decoder.1.norm2.weight"], w["decoder.1.norm2.bias"], 4)), pre


def time_decoder_0(w, pre, length):
    z = conv_tr(pre[:, 0, :][None], w["tdecoder.0.conv_tr.weight"], w["tdecoder.0.conv_tr.bias"], 4)
    z = gelu(group_norm(z, w["tdecoder.0.norm2.weight"], w["tdecoder.0.norm2.bias"], 4))
    return z[:, :, 2:2 + length]


def freq_decoder(w, i, x, skip, rows):
    """Frequency decoders 2 to 5."""
    p = "decoder.%d" % i
    y = glu(v4.conv3x3(x + skip, w[p + ".rewrite.weight"], w[p + ".rewrite.bias"]), 0)
    z = freq_conv_tr(w, p, y)
    if i < 5:
        z = gelu(z)
    return z[:, 2:2 + rows, :]


def time_decoder(w, i, x, skip, length):
    """Time decoders 1 to 4."""
    p = "tdecoder.%d" % i
    y = glu(conv(x + skip, w[p + ".rewrite.weight"], w[p + ".rewrite.bias"], 1, 1), 1)
    z = conv_tr(y, w[p + ".conv_tr.weight"], w[p + ".conv_tr.bias"], 4)
    if i < 4:
        z = gelu(z)
    return z[:, :, 2:2 + length]


# ---------------------------------------------------------------- the network

def forward(w, mix, keep):
    """One segment (2, 343980) -> sources (4, 2, 343980)."""
    s = mix.shape[1]
    spec_frames = -(-s // 1024)
    pad_left, pad_right = 1536, spec_frames * 1024 - s + 1536
    z = v4.stft(v4.mirror_pad(mix, pad_left, pad_right))[:, :, 2:-2]
    x = np.empty((4, 2048, z.shape[2]))
    x[0::2] = z[:, :2048].real
    x[1::2] = z[:, :2048].imag
    mean_f = x.mean()
    std_f = math.sqrt(((x - mean_f) ** 2).sum() / (x.size - 1))
    x = (x - mean_f) / (std_f + EPS)
    xt = mix[None]
    mean_t = xt.mean()
    std_t = math.sqrt(((xt - mean_t) ** 2).sum() / (xt.size - 1))
    xt = (xt - mean_t) / (std_t + EPS)
    keep("x", x)
    keep("time_in", xt)

    freq_skips, time_skips = [], []
    for i in range(4):
        xt = v4.time_encoder(w, i, xt)      # the v4 levels' steps, the v3 widths
        x = v4.freq_encoder(w, i, x)
        if i == 0:
            x = x + 2.0 * w["freq_emb.embedding.weight"].T[:, :, None]
        keep("freq_enc_%d" % i, x)
        keep("time_enc_%d" % i, xt)
        freq_skips.append(x)
        time_skips.append(xt)
    xt = conv(xt, w["tencoder.4.conv.weight"], w["tencoder.4.conv.bias"], 4, 2)
    keep("time_enc_4", xt)
    x = freq_encoder_4(w, x, xt)
    keep("freq_enc_4", x)
    skip_4 = x
    shared = shared_encoder_5(w, x)
    keep("shared_enc_5", shared)

    x = shared_decoder_0(w, shared)
    keep("shared_dec_0", x)
    x, pre = freq_decoder_1(w, x, skip_4)
    keep("freq_dec_1", x)
    xt = time_decoder_0(w, pre, time_skips[3].shape[2])
    keep("time_dec_1", xt)
    for d in range(4):
        rows = freq_skips[2 - d].shape[1] if d < 3 else 2048
        length = time_skips[2 - d].shape[2] if d < 3 else s
        x = freq_decoder(w, d + 2, x, freq_skips[3 - d], rows)
        xt = time_decoder(w, d + 1, xt, time_skips[3 - d], length)
        keep("freq_dec_%d" % (d + 2), x)
        keep("time_dec_%d" % (d + 2), xt)

    out = np.empty((4, 2, s))
    padded_length = spec_frames * 1024 + 3072
    for src in range(4):
        spectrum = np.zeros((2, 2049, padded_length // 1024 + 1), dtype=complex)
        for c in range(2):
            spectrum[c, :2048, 2:2 + x.shape[2]] = (x[4 * src + 2 * c] * std_f + mean_f) \
                + 1j * (x[4 * src + 2 * c + 1] * std_f + mean_f)
        signal = v4.istft(spectrum, padded_length)
        for c in range(2):
            out[src, c] = signal[c, pad_left:pad_left + s] + (xt[0, 2 * src + c] * std_t + mean_t)
    keep("sources", out)
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--weights", required=True)
    parser.add_argument("--cache", required=True)
    parser.add_argument("--job", action="append", required=True)
    args = parser.parse_args()

    os.makedirs(args.cache, exist_ok=True)
    scripts = v4.digest(os.path.abspath(__file__)) + v4.digest(os.path.abspath(v4.__file__))
    weights_digest = v4.digest(args.weights)
    for job in args.job:
        kind, path = job.split(":", 1)
        if kind != "segment":
            raise SystemExit("unknown job: " + kind)
        key = hashlib.sha256(("%s %s %s %s" % (scripts, weights_digest, v4.digest(path), kind))
                             .encode()).hexdigest()[:24]
        folder = os.path.join(args.cache, "demucs-v3-%s-%s" % (kind, key))
        with open(folder + ".lock", "w") as lock:
            # One computation of a job at a time: a second test of the same job
            # waits and then finds the results; other jobs run side by side.
            fcntl.flock(lock, fcntl.LOCK_EX)
            if not os.path.exists(os.path.join(folder, "index.txt")):
                w = read_weights(args.weights)
                raw = np.fromfile(path, dtype="<f4").astype(np.float64)
                stages = []
                forward(w, raw.reshape(2, raw.size // 2), lambda name, value: stages.append((name, value)))
                temp = folder + ".tmp%d" % os.getpid()
                shutil.rmtree(temp, ignore_errors=True)
                os.makedirs(temp)
                v4.write_stages(temp, stages)
                shutil.rmtree(folder, ignore_errors=True)
                os.rename(temp, folder)
        print(job, folder)
        sys.stdout.flush()

if __name__ == "__main__":
    main()
