/*
 * Fills a demucs_model from a weights file. The magic number at the start decides between 4 and 6
 * sources, and with it the shapes of the last decoders and the kind of transformer; then a table
 * pairs the name of each tensor with the place it belongs in, and read_weight_records goes through
 * the file with that table. The transformer is made before the table is finished, and the table is
 * finished before any record is read, as it is the reader's only way to the tensors. A failure
 * after the magic was accepted leaves the model partly changed.
 */
#include "stems/DemucsLoader.h"

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <unordered_map>
#include <vector>

#include "stems/DemucsRecords.h"

namespace demucs {

namespace {

char const* const kFunction = "load_demucs_model";

using name_table = weight_names;

std::string indexed(char const* prefix, int i, char const* suffix) {
    return prefix + std::to_string(i) + suffix;
}

// Enters the tensors outside the transformer that both kinds of model have. The table leads to the
// tensors of m itself, so m must stay in place until the records are read.
void add_model_names(demucs_model& m, name_table& table) {
    // These arrays take the number in the name as it is, for decoders too: decoder.0 is entry 0,
    // although it works at level 3.
    for (int i = 0; i < 4; ++i) {
        table.add(indexed("encoder.", i, ".conv.weight"), m.encoder_conv_weight[i]);
        table.add(indexed("encoder.", i, ".conv.bias"), m.encoder_conv_bias[i]);
        table.add(indexed("encoder.", i, ".rewrite.weight"), m.encoder_rewrite_weight[i]);
        table.add(indexed("encoder.", i, ".rewrite.bias"), m.encoder_rewrite_bias[i]);
        table.add(indexed("tencoder.", i, ".conv.weight"), m.tencoder_conv_weight[i]);
        table.add(indexed("tencoder.", i, ".conv.bias"), m.tencoder_conv_bias[i]);
        table.add(indexed("tencoder.", i, ".rewrite.weight"), m.tencoder_rewrite_weight[i]);
        table.add(indexed("tencoder.", i, ".rewrite.bias"), m.tencoder_rewrite_bias[i]);
        table.add(indexed("decoder.", i, ".conv_tr.weight"), m.decoder_conv_tr_weight[i]);
        table.add(indexed("decoder.", i, ".conv_tr.bias"), m.decoder_conv_tr_bias[i]);
        table.add(indexed("decoder.", i, ".rewrite.weight"), m.decoder_rewrite_weight[i]);
        table.add(indexed("decoder.", i, ".rewrite.bias"), m.decoder_rewrite_bias[i]);
        table.add(indexed("tdecoder.", i, ".conv_tr.weight"), m.tdecoder_conv_tr_weight[i]);
        table.add(indexed("tdecoder.", i, ".conv_tr.bias"), m.tdecoder_conv_tr_bias[i]);
        table.add(indexed("tdecoder.", i, ".rewrite.weight"), m.tdecoder_rewrite_weight[i]);
        table.add(indexed("tdecoder.", i, ".rewrite.bias"), m.tdecoder_rewrite_bias[i]);
    }
    // DConv: encoders at level i, decoders at level 3 - i.
    char const* const prefixes[2][2] = {{"encoder.", "decoder."}, {"tencoder.", "tdecoder."}};
    for (int branch = 0; branch < 2; ++branch)
        for (int side = 0; side < 2; ++side)
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 2; ++j) {
                    // The residual branches are stored by level instead, as the layers ask for
                    // them: tdecoder.1.dconv.layers.0 goes to [1][1][2][0].
                    int const level = side == 0 ? i : 3 - i;
                    std::string const p = indexed(prefixes[branch][side], i, ".dconv.layers.") + std::to_string(j);
                    // The return type must be a reference: plain auto would hand the table a copy
                    // instead of the model's tensor.
                    auto at = [&](auto& array) -> auto& { return array[branch][side][level][j]; };
                    // The suffixes number the steps of the residual branch; 2 and 5 have no entry,
                    // as nothing is loaded for them.
                    table.add(p + ".0.weight", at(m.dconv_conv1_weight));
                    table.add(p + ".0.bias", at(m.dconv_conv1_bias));
                    table.add(p + ".1.weight", at(m.dconv_norm1_weight));
                    table.add(p + ".1.bias", at(m.dconv_norm1_bias));
                    table.add(p + ".3.weight", at(m.dconv_conv2_weight));
                    table.add(p + ".3.bias", at(m.dconv_conv2_bias));
                    table.add(p + ".4.weight", at(m.dconv_norm2_weight));
                    table.add(p + ".4.bias", at(m.dconv_norm2_bias));
                    table.add(p + ".6.scale", at(m.dconv_scale));
                }
    table.add("freq_emb.embedding.weight", m.freq_emb_weight);
}

// Works on the base type, so that both transformer kinds share one list of names.
void add_transformer_names(crosstransformer_base& t, name_table& table) {
    table.add("crosstransformer.norm_in.weight", t.norm_in_weight);
    table.add("crosstransformer.norm_in.bias", t.norm_in_bias);
    table.add("crosstransformer.norm_in_t.weight", t.norm_in_t_weight);
    table.add("crosstransformer.norm_in_t.bias", t.norm_in_t_bias);
    for (int branch = 0; branch < 2; ++branch)
        for (int layer = 0; layer < 5; ++layer) {
            std::string const p = std::string(branch == 0 ? "crosstransformer.layers." : "crosstransformer.layers_t.") +
                                  std::to_string(layer);
            // Even layers are self-attention and odd ones cross-attention, so the 5 layers of a
            // branch split into 3 and 2, kept in separate arrays.
            if (layer % 2 == 0) {
                // Slots 0 to 2 belong to branch 0 and 3 to 5 to branch 1: layers_t.4 goes to 3 + 4
                // / 2 = 5.
                int const s = branch * 3 + layer / 2;
                table.add(p + ".self_attn.in_proj_weight", t.sa_in_proj_weight[s]);
                table.add(p + ".self_attn.in_proj_bias", t.sa_in_proj_bias[s]);
                table.add(p + ".self_attn.out_proj.weight", t.sa_out_proj_weight[s]);
                table.add(p + ".self_attn.out_proj.bias", t.sa_out_proj_bias[s]);
                table.add(p + ".linear1.weight", t.sa_linear1_weight[s]);
                table.add(p + ".linear1.bias", t.sa_linear1_bias[s]);
                table.add(p + ".linear2.weight", t.sa_linear2_weight[s]);
                table.add(p + ".linear2.bias", t.sa_linear2_bias[s]);
                table.add(p + ".norm1.weight", t.sa_norm1_weight[s]);
                table.add(p + ".norm1.bias", t.sa_norm1_bias[s]);
                table.add(p + ".norm2.weight", t.sa_norm2_weight[s]);
                table.add(p + ".norm2.bias", t.sa_norm2_bias[s]);
                table.add(p + ".norm_out.weight", t.sa_norm_out_weight[s]);
                table.add(p + ".norm_out.bias", t.sa_norm_out_bias[s]);
                table.add(p + ".gamma_1.scale", t.sa_gamma_1_scale[s]);
                table.add(p + ".gamma_2.scale", t.sa_gamma_2_scale[s]);
            } else {
                // Two slots per branch: layers_t.3 goes to 2 + (3 - 1) / 2 = 3.
                int const s = branch * 2 + (layer - 1) / 2;
                table.add(p + ".cross_attn.in_proj_weight", t.ca_in_proj_weight[s]);
                table.add(p + ".cross_attn.in_proj_bias", t.ca_in_proj_bias[s]);
                table.add(p + ".cross_attn.out_proj.weight", t.ca_out_proj_weight[s]);
                table.add(p + ".cross_attn.out_proj.bias", t.ca_out_proj_bias[s]);
                table.add(p + ".linear1.weight", t.ca_linear1_weight[s]);
                table.add(p + ".linear1.bias", t.ca_linear1_bias[s]);
                table.add(p + ".linear2.weight", t.ca_linear2_weight[s]);
                table.add(p + ".linear2.bias", t.ca_linear2_bias[s]);
                table.add(p + ".norm1.weight", t.ca_norm1_weight[s]);
                table.add(p + ".norm1.bias", t.ca_norm1_bias[s]);
                table.add(p + ".norm2.weight", t.ca_norm2_weight[s]);
                table.add(p + ".norm2.bias", t.ca_norm2_bias[s]);
                table.add(p + ".norm3.weight", t.ca_norm3_weight[s]);
                table.add(p + ".norm3.bias", t.ca_norm3_bias[s]);
                table.add(p + ".norm_out.weight", t.ca_norm_out_weight[s]);
                table.add(p + ".norm_out.bias", t.ca_norm_out_bias[s]);
                table.add(p + ".gamma_1.scale", t.ca_gamma_1_scale[s]);
                table.add(p + ".gamma_2.scale", t.ca_gamma_2_scale[s]);
            }
        }
}

// Takes the 4-source type because the 6-source model enters no channel samplers in its table.
void add_sampler_names(demucs_crosstransformer_4s& t, name_table& table) {
    table.add("channel_upsampler.weight", t.channel_upsampler_weight);
    table.add("channel_upsampler.bias", t.channel_upsampler_bias);
    table.add("channel_downsampler.weight", t.channel_downsampler_weight);
    table.add("channel_downsampler.bias", t.channel_downsampler_bias);
    table.add("channel_upsampler_t.weight", t.channel_upsampler_t_weight);
    table.add("channel_upsampler_t.bias", t.channel_upsampler_t_bias);
    table.add("channel_downsampler_t.weight", t.channel_downsampler_t_weight);
    table.add("channel_downsampler_t.bias", t.channel_downsampler_t_bias);
}

}  // namespace

bool load_demucs_model(std::string const& path, demucs_model* model, weights_coverage* coverage) {
    // Cleared first, so that a failed load does not leave an earlier result in it.
    if (coverage)
        *coverage = weights_coverage();
    stream_printf(stderr, "%s: loading model\n", kFunction);
    long long const start = wall_clock_us();
    say("Loading model_file... ");

    weights_file file(path);
    if (!file.file) {
        stream_printf(stderr, "%s: failed to open %s\n", kFunction, path.c_str());
        return false;
    }

    say("Checking the magic of model_file");
    std::uint32_t magic = 0;
    bool const got = file.read_magic(magic);
    // got is tested along with the value, so a failed read ends in the bad magic message.
    if (got && magic == kDemucs6sMagic) {
        model->four_sources = false;
        say("Model magic is Demucs 6-source");
        // Six sources need 6 x 4 = 24 output channels here and 6 x 2 = 12 in the time decoder. The
        // tensors get these shapes before the records are read into them.
        model->decoder_conv_tr_weight[3] = detail::zeros4(48, 24, 8, 1);
        model->decoder_conv_tr_bias[3] = detail::zeros1(24);
        model->tdecoder_conv_tr_weight[3] = detail::zeros3(48, 12, 8);
        model->tdecoder_conv_tr_bias[3] = detail::zeros1(12);
    } else if (got && magic == kDemucs4sMagic) {
        model->four_sources = true;
        say("Model magic is Demucs 4-source");
    } else {
        stream_printf(stderr, "%s: invalid model data (bad magic)\n", kFunction);
        return false;
    }

    name_table table;
    add_model_names(*model, table);
    if (model->four_sources) {
        // Held by its own type until both name lists are entered, as add_sampler_names needs the
        // derived type's tensors.
        auto t = std::make_unique<demucs_crosstransformer_4s>();
        add_transformer_names(*t, table);
        add_sampler_names(*t, table);
        // Only the pointer moves; the transformer stays where it is, so the table's entries still
        // lead to its tensors. A transformer from an earlier load is destroyed here.
        model->crosstransformer = std::move(t);
    } else {
        auto t = std::make_unique<demucs_crosstransformer_6s>();
        add_transformer_names(*t, table);
        model->crosstransformer = std::move(t);
    }
    say("Loading demucs model... ");
    say("Loading weights from model_file");

    // One flag per table entry, for the reader to mark the tensors it filled; it is handed over
    // even when coverage is null.
    std::vector<char> whole(static_cast<std::size_t>(table.size()), 0);
    if (!read_weight_records(file, kFunction, table, start, &whole))
        return false;
    // The counts are only reported; this function does not compare them.
    if (coverage) {
        coverage->tensors = table.size();
        for (char w : whole)
            coverage->filled += w;
    }
    return true;
}

}  // namespace demucs
