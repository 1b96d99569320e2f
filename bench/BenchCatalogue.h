/*
 * Builds a large channel catalogue and its encoded list reply, deriving every value from each
 * channel's index, so every run and every process sees the same bytes. makeChannel fills the
 * profile, cost, territory, technical and logo fields, and mixes the index into strings and
 * numbers so that channels differ. channelListBytes then adds bundles and channel numbers on top
 * and serializes the whole list once.
 */
#pragma once
// The catalogue the benchmarks load: 20,000 channels of about 1.3 KB each
// on the wire (25 MB per list), the first 20,000 of them in 500 bundles of 40.

#include "wire/Wire.h"

#include <string>

namespace quillane::bench {

inline constexpr int channelCount = 20000;
inline constexpr int bundleCount = 500;

inline cv1::Channel makeChannel(int i)
{
    const std::string n = std::to_string(i);
    cv1::Channel c;
    c.set_id("ch-" + n);
    // Versions cycle from 1 to 17: i = 20 gives 1 + 3 = 4.
    c.set_version(1 + i % 17);
    c.set_updated_by("catalogue.editor");
    c.mutable_updated_at()->set_seconds(1'700'000'000 + i);
    cv1::ChannelProfile* p = c.mutable_profile();
    // Every seventh channel, starting at 0, is named as news: i = 7 gives "Channel 7 News HD", and
    // i = 8 gives "Channel 8 Entertainment HD".
    p->set_display_name("Channel " + n + (i % 7 ? " Entertainment HD" : " News HD"));
    p->set_short_name("CH" + n);
    p->mutable_description_short()->set_en("News, drama and live events from the region, around the clock.");
    p->mutable_description_short()->set_tl("Balita, drama at mga live na kaganapan mula sa rehiyon, buong araw.");
    p->mutable_description_short()->set_ceb("Balita, drama ug live nga mga panghitabo gikan sa rehiyon, tibuok adlaw.");
    p->mutable_description_long()->set_en(
        "A general entertainment channel carrying regional news bulletins every hour, local and imported drama, "
        "feature films on weekends and live coverage of concerts, festivals and sports events from across the "
        "islands. Subtitles in English and Filipino are available for most programmes.");
    p->mutable_description_long()->set_tl(
        "Isang pangkalahatang channel na may balitang panrehiyon bawat oras, lokal at banyagang drama, mga "
        "pelikula tuwing Sabado at Linggo at live na pagsaklaw ng mga konsiyerto, pista at palakasan.");
    p->mutable_description_long()->set_ceb(
        "Usa ka kinatibuk-ang channel nga adunay balita sa rehiyon matag oras, lokal ug langyaw nga drama, mga "
        "salida matag katapusan sa semana ug live nga mga konsyerto, pista ug dula.");
    // Genre follows a different cycle than the name: i = 3 gets the genre News but an
    // Entertainment name, since 3 % 7 is not zero.
    p->set_genre(i % 3 ? "General entertainment" : "News");
    p->add_languages("en");
    p->add_languages("tl");
    p->add_languages("ceb");
    p->set_content_rating("PG");
    // The enum values 1 to 3 come in turn, and 0 never appears.
    p->set_carriage_class(cv1::CarriageClass(1 + i % 3));
    cv1::ContentCost* cost = p->mutable_content_cost();
    cost->set_licensor("Licensor " + std::to_string(i % 50) + " Media Distribution Inc.");
    cost->set_contract_ref("CR-2024-" + n);
    cost->set_start_date("2024-01-01");
    cost->set_end_date("2026-12-31");
    cost->set_amount_centavos(250000 + i);
    for (int k = 0; k < 6; ++k)
        p->mutable_territory()->add_include_psgc(std::to_string(1380600000 + k * 1000 + i % 97));
    p->mutable_territory()->add_exclude_psgc("0402100000");
    p->mutable_rights()->set_dvr(true);
    p->mutable_rights()->set_catch_up(i % 2 == 0);
    p->set_epg_source_id("epg-provider-" + std::to_string(i % 9) + "/" + n);
    cv1::ChannelTechnical* t = c.mutable_technical();
    t->set_kind("linear");
    t->set_source_group("source-group-" + std::to_string(i % 8));
    t->set_encoder_host("encoder-" + std::to_string(i % 20) + ".headend.metro.local");
    t->set_row_index(i);
    t->set_tsi(1000 + i);
    for (int v = 0; v < 2; ++v) {
        cv1::Logo* logo = c.add_logos();
        logo->set_variant(cv1::LogoVariant(1 + v));
        logo->set_asset_id("asset-" + n + "-" + std::to_string(v) + "-5f2c9a7e41b3");
        logo->set_mime_type("image/png");
        logo->set_size_bytes(24000 + i);
    }
    return c;
}

// The encoded ListChannelsResponse of the whole catalogue.
inline std::string channelListBytes()
{
    cv1::ListChannelsResponse list;
    for (int i = 0; i < channelCount; ++i) {
        cv1::Channel c = makeChannel(i);
        // Bundle b-k holds 40 channels numbered from 100 * (k + 1).
        if (i < bundleCount * 40) {
            c.set_bundle_id("b-" + std::to_string(i / 40));
            c.set_lcn(100 * (i / 40 + 1) + i % 40);
        }
        *list.add_channels() = std::move(c);
    }
    list.set_total(channelCount);
    // The whole list is serialized once into a single string, which is returned by value.
    return list.SerializeAsString();
}

} // namespace quillane::bench
