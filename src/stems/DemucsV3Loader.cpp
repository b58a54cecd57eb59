/*
 * Loads the network's weights by pairing record names with tensors of the model and then reading
 * the file against that list. load_demucs_v3_model opens the file, checks its magic, lets the
 * helpers register the encoders and decoders, and passes the list to read_weight_records. The
 * helpers read nothing themselves: each add ties a name to a tensor inside the caller's model, so
 * the model must stay in place until the reading is done.
 */
#include "stems/DemucsV3Loader.h"

#include <cstdint>
#include <cstdio>

#include "stems/DemucsRecords.h"

namespace demucs_v3 {

namespace {

using demucs::weight_names;

char const* const kFunction = "load_demucs_v3_model";

// With "encoder.", 4 and ".norm1.bias" this gives "encoder.4.norm1.bias".
std::string indexed(char const* prefix, int i, char const* suffix) { return prefix + std::to_string(i) + suffix; }

// A plain residual branch's nine tensors under P.dconv.layers.{j}.
void add_dconv(demucs_v3_model& m, weight_names& names, char const* prefix, int branch, int i) {
    // Steps 2 and 5 are absent from the numbering because they hold no weights. Branch 0 with i =
    // 1 and j = 0 ties encoder.1.dconv.layers.0.0.weight to dconv_conv1_weight[0][1][0];
    // apply_dconv_v3 is called with the same branch and level numbers.
    for (int j = 0; j < 2; ++j) {
        std::string const p = indexed(prefix, i, ".dconv.layers.") + std::to_string(j);
        names.add(p + ".0.weight", m.dconv_conv1_weight[branch][i][j]);
        names.add(p + ".0.bias", m.dconv_conv1_bias[branch][i][j]);
        names.add(p + ".1.weight", m.dconv_norm1_weight[branch][i][j]);
        names.add(p + ".1.bias", m.dconv_norm1_bias[branch][i][j]);
        names.add(p + ".3.weight", m.dconv_conv2_weight[branch][i][j]);
        names.add(p + ".3.bias", m.dconv_conv2_bias[branch][i][j]);
        names.add(p + ".4.weight", m.dconv_norm2_weight[branch][i][j]);
        names.add(p + ".4.bias", m.dconv_norm2_bias[branch][i][j]);
        names.add(p + ".6.scale", m.dconv_scale[branch][i][j]);
    }
}

// prefix and branch must agree, "encoder." with 0 and "tencoder." with 1, since the prefix makes
// the name and the branch picks the tensor. A level adds 4 tensors here and 18 through add_dconv,
// so one call registers 88.
void add_encoders(demucs_v3_model& m, weight_names& names, char const* prefix, int branch) {
    for (int i = 0; i < 4; ++i) {
        bool const freq = branch == 0;
        names.add(indexed(prefix, i, ".conv.weight"), freq ? m.encoder_conv_weight[i] : m.tencoder_conv_weight[i]);
        names.add(indexed(prefix, i, ".conv.bias"), freq ? m.encoder_conv_bias[i] : m.tencoder_conv_bias[i]);
        names.add(indexed(prefix, i, ".rewrite.weight"),
                  freq ? m.encoder_rewrite_weight[i] : m.tencoder_rewrite_weight[i]);
        names.add(indexed(prefix, i, ".rewrite.bias"), freq ? m.encoder_rewrite_bias[i] : m.tencoder_rewrite_bias[i]);
        add_dconv(m, names, prefix, branch, i);
    }
}

// An encoder registers 8 tensors of its own and 37 for each of its two residual layers, 82
// together and 164 for both encoders.
void add_deep_encoders(demucs_v3_model& m, weight_names& names) {
    for (int l = 0; l < 2; ++l) {
        int const i = 4 + l;
        // Encoder 4 convolves in two dimensions and encoder 5 in one, so their kernels are
        // separate members; biases and norms have one value per channel and share arrays indexed
        // by l.
        if (l == 0)
            names.add("encoder.4.conv.weight", m.encoder_4_conv_weight);
        else
            names.add("encoder.5.conv.weight", m.encoder_5_conv_weight);
        names.add(indexed("encoder.", i, ".conv.bias"), m.encoder_4_5_conv_bias[l]);
        names.add(indexed("encoder.", i, ".norm1.weight"), m.encoder_4_5_norm1_weight[l]);
        names.add(indexed("encoder.", i, ".norm1.bias"), m.encoder_4_5_norm1_bias[l]);
        names.add(indexed("encoder.", i, ".rewrite.weight"), m.encoder_4_5_rewrite_weight[l]);
        names.add(indexed("encoder.", i, ".rewrite.bias"), m.encoder_4_5_rewrite_bias[l]);
        names.add(indexed("encoder.", i, ".norm2.weight"), m.encoder_4_5_norm2_weight[l]);
        names.add(indexed("encoder.", i, ".norm2.bias"), m.encoder_4_5_norm2_bias[l]);
        for (int j = 0; j < 2; ++j) {
            std::string const p = indexed("encoder.", i, ".dconv.layers.") + std::to_string(j);
            names.add(p + ".0.weight", m.deep_dconv_conv1_weight[l][j]);
            names.add(p + ".0.bias", m.deep_dconv_conv1_bias[l][j]);
            names.add(p + ".1.weight", m.deep_dconv_norm1_weight[l][j]);
            names.add(p + ".1.bias", m.deep_dconv_norm1_bias[l][j]);
            // k is the LSTM's layer and r its direction, 0 forward and 1 reverse. Four tensors for
            // each pair make 16.
            for (int k = 0; k < 2; ++k)
                for (int r = 0; r < 2; ++r) {
                    // k = 0 with r = 0 gives l0, k = 1 with r = 1 gives l1_reverse, the way
                    // PyTorch names LSTM weights.
                    std::string s = std::to_string(k);
                    s.insert(s.begin(), 'l');
                    if (r == 1)
                        s += "_reverse";
                    names.add(p + ".3.lstm.weight_ih_" + s, m.deep_lstm_weight_ih[l][j][k][r]);
                    names.add(p + ".3.lstm.weight_hh_" + s, m.deep_lstm_weight_hh[l][j][k][r]);
                    names.add(p + ".3.lstm.bias_ih_" + s, m.deep_lstm_bias_ih[l][j][k][r]);
                    names.add(p + ".3.lstm.bias_hh_" + s, m.deep_lstm_bias_hh[l][j][k][r]);
                }
            names.add(p + ".3.linear.weight", m.deep_lstm_linear_weight[l][j]);
            names.add(p + ".3.linear.bias", m.deep_lstm_linear_bias[l][j]);
            names.add(p + ".4.content.weight", m.deep_attn_content_weight[l][j]);
            names.add(p + ".4.content.bias", m.deep_attn_content_bias[l][j]);
            names.add(p + ".4.query.weight", m.deep_attn_query_weight[l][j]);
            names.add(p + ".4.query.bias", m.deep_attn_query_bias[l][j]);
            names.add(p + ".4.key.weight", m.deep_attn_key_weight[l][j]);
            names.add(p + ".4.key.bias", m.deep_attn_key_bias[l][j]);
            names.add(p + ".4.query_decay.weight", m.deep_attn_query_decay_weight[l][j]);
            names.add(p + ".4.query_decay.bias", m.deep_attn_query_decay_bias[l][j]);
            names.add(p + ".4.proj.weight", m.deep_attn_proj_weight[l][j]);
            names.add(p + ".4.proj.bias", m.deep_attn_proj_bias[l][j]);
            names.add(p + ".5.weight", m.deep_dconv_conv2_weight[l][j]);
            names.add(p + ".5.bias", m.deep_dconv_conv2_bias[l][j]);
            names.add(p + ".6.weight", m.deep_dconv_norm2_weight[l][j]);
            names.add(p + ".6.bias", m.deep_dconv_norm2_bias[l][j]);
            // Step 7 holds no weights, hence the jump from 6 to 8.
            names.add(p + ".8.scale", m.deep_dconv_scale[l][j]);
        }
    }
}

void add_decoders(demucs_v3_model& m, weight_names& names) {
    // Decoder 0 upsamples in one dimension and decoder 1 in two, so their kernels are separate
    // members, while the loop below fills shared arrays with the biases and norms.
    names.add("decoder.0.conv_tr.weight", m.decoder_0_conv_tr_weight);
    names.add("decoder.1.conv_tr.weight", m.decoder_1_conv_tr_weight);
    names.add("decoder.0.rewrite.weight", m.decoder_0_rewrite_weight);
    names.add("decoder.1.rewrite.weight", m.decoder_1_rewrite_weight);
    for (int i = 0; i < 2; ++i) {
        names.add(indexed("decoder.", i, ".conv_tr.bias"), m.decoder_0_1_conv_tr_bias[i]);
        names.add(indexed("decoder.", i, ".norm2.weight"), m.decoder_0_1_norm2_weight[i]);
        names.add(indexed("decoder.", i, ".norm2.bias"), m.decoder_0_1_norm2_bias[i]);
        names.add(indexed("decoder.", i, ".rewrite.bias"), m.decoder_0_1_rewrite_bias[i]);
        names.add(indexed("decoder.", i, ".norm1.weight"), m.decoder_0_1_norm1_weight[i]);
        names.add(indexed("decoder.", i, ".norm1.bias"), m.decoder_0_1_norm1_bias[i]);
    }
    // Time decoder 0 has no rewrite and no norm1, because its input is decoder 1's gated rewrite.
    names.add("tdecoder.0.conv_tr.weight", m.tdecoder_0_conv_tr_weight);
    names.add("tdecoder.0.conv_tr.bias", m.tdecoder_0_conv_tr_bias);
    names.add("tdecoder.0.norm2.weight", m.tdecoder_0_norm2_weight);
    names.add("tdecoder.0.norm2.bias", m.tdecoder_0_norm2_bias);
    // The common decoders come after two deep ones in the frequency branch but after one in the
    // time branch, so the offsets differ: slot 0 holds decoder.2 and tdecoder.1, slot 3 decoder.5
    // and tdecoder.4.
    for (int d = 0; d < 4; ++d) {
        names.add(indexed("decoder.", d + 2, ".conv_tr.weight"), m.decoder_conv_tr_weight[d]);
        names.add(indexed("decoder.", d + 2, ".conv_tr.bias"), m.decoder_conv_tr_bias[d]);
        names.add(indexed("decoder.", d + 2, ".rewrite.weight"), m.decoder_rewrite_weight[d]);
        names.add(indexed("decoder.", d + 2, ".rewrite.bias"), m.decoder_rewrite_bias[d]);
    }
    for (int d = 0; d < 4; ++d) {
        names.add(indexed("tdecoder.", d + 1, ".conv_tr.weight"), m.tdecoder_conv_tr_weight[d]);
        names.add(indexed("tdecoder.", d + 1, ".conv_tr.bias"), m.tdecoder_conv_tr_bias[d]);
        names.add(indexed("tdecoder.", d + 1, ".rewrite.weight"), m.tdecoder_rewrite_weight[d]);
        names.add(indexed("tdecoder.", d + 1, ".rewrite.bias"), m.tdecoder_rewrite_bias[d]);
    }
}

}  // namespace

// Returns false if the file can't be opened or its magic is wrong, in both cases before the model
// is touched; after that the result is that of read_weight_records. model must not be null, as it
// is dereferenced without a test.
bool load_demucs_v3_model(std::string const& path, demucs_v3_model* model) {
    using demucs::say;
    using demucs::stream_printf;
    stream_printf(stderr, "%s: loading model\n", kFunction);
    long long const start = demucs::wall_clock_us();
    say("Loading model_file... ");

    demucs::weights_file file(path);
    if (!file.file) {
        stream_printf(stderr, "%s: failed to open %s\n", kFunction, path.c_str());
        return false;
    }
    say("Checking the magic of model_file");
    std::uint32_t magic = 0;
    // A file too short to hold a magic gets the same error as one with the wrong magic.
    if (!file.read_magic(magic) || magic != kDemucsV3Magic) {
        stream_printf(stderr, "%s: invalid model data (bad magic)\n", kFunction);
        return false;
    }
    say("Model magic is Demucs V3 MMI");
    say("Loading demucs model... ");
    say("Loading weights from model_file");

    // The calls below register 88 + 164 + 88 + 2 + 52 + 1 = 395 names. A tensor added to the model
    // needs a name here too, or it gets nothing from the file.
    weight_names names;
    add_encoders(*model, names, "encoder.", 0);
    add_deep_encoders(*model, names);
    add_encoders(*model, names, "tencoder.", 1);
    names.add("tencoder.4.conv.weight", model->tencoder_4_conv_weight);
    names.add("tencoder.4.conv.bias", model->tencoder_4_conv_bias);
    add_decoders(*model, names);
    names.add("freq_emb.embedding.weight", model->freq_emb_weight);
    return demucs::read_weight_records(file, kFunction, names, start, nullptr);
}

}  // namespace demucs_v3
