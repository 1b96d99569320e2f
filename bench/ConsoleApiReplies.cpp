/*
 * Builds the two scripted replies of the console API benchmark from loop indices alone, so a
 * server in this process and one in a child process answer with identical bytes. bundles and
 * catalogue build a fresh message on each call. scriptReplies registers both messages on a test
 * server under the console's method paths and returns the catalogue's encoded size.
 */
#include "ConsoleApiReplies.h"

#include "rpc/RpcMethods.h"

#include <string>

namespace quillane::bench {

cv1::ListBundlesResponse bundles()
{
    cv1::ListBundlesResponse reply;
    // There are twelve bundles, each with a block of 100 channel numbers: bundle-2 covers 300 to
    // 399.
    for (int i = 0; i < 12; ++i) {
        cv1::Bundle* b = reply.add_bundles();
        b->set_id("bundle-" + std::to_string(i));
        b->set_version(3 + i);
        b->set_label("Bundle " + std::to_string(i));
        // Bundle kinds cycle through the enum values 1 to 3.
        b->set_kind(cv1::BundleKind(1 + i % 3));
        b->set_lcn_start(100 * (i + 1));
        b->set_lcn_end(100 * (i + 1) + 99);
        b->set_price_centavos(12900 + i);
        b->set_channel_count(40);
        b->mutable_updated_at()->set_seconds(1'700'000'000 + i);
        b->set_updated_by("ana");
    }
    return reply;
}

cv1::ListChannelsResponse catalogue()
{
    cv1::ListChannelsResponse reply;
    for (int i = 0; i < catalogueChannels; ++i) {
        const std::string n = std::to_string(i);
        cv1::Channel* c = reply.add_channels();
        c->set_id("ch-" + n);
        c->set_version(1 + i % 17);
        // Channels are dealt to the twelve bundles in turn and each gets lcn 100 + i: ch-13 goes
        // to bundle-1 with lcn 113.
        c->set_bundle_id("bundle-" + std::to_string(i % 12));
        c->set_lcn(100 + i);
        c->set_updated_by("catalogue.editor");
        c->mutable_updated_at()->set_seconds(1'700'000'000 + i);
        cv1::ChannelProfile* p = c->mutable_profile();
        p->set_display_name("Channel " + n + " HD");
        p->set_short_name("CH" + n);
        p->mutable_description_short()->set_en("News and current affairs around the clock.");
        p->mutable_description_short()->set_tl("Balita at kasalukuyang pangyayari buong araw.");
        p->mutable_description_long()->set_en(
            "A general entertainment channel with news, drama, films and live events from the region.");
        p->set_genre("News");
        p->add_languages("en");
        p->add_languages("tl");
        p->set_content_rating("PG");
        // Apart from the ids, numbers and cycles derived from the index, every channel carries the
        // same texts.
        p->set_carriage_class(cv1::CarriageClass(1 + i % 3));
        p->mutable_content_cost()->set_licensor("Licensor " + std::to_string(i % 50));
        p->mutable_content_cost()->set_contract_ref("CR-2024-" + n);
        p->mutable_content_cost()->set_start_date("2024-01-01");
        p->mutable_content_cost()->set_end_date("2026-12-31");
        p->mutable_content_cost()->set_amount_centavos(250000);
        p->mutable_territory()->add_include_psgc("1380600000");
        p->mutable_rights()->set_dvr(true);
        p->mutable_rights()->set_catch_up(i % 2 == 0);
        p->set_epg_source_id("epg-" + n);
        cv1::ChannelTechnical* t = c->mutable_technical();
        t->set_kind("linear");
        t->set_source_group("sg-" + std::to_string(i % 8));
        t->set_encoder_host("enc-" + std::to_string(i % 20) + ".headend.local");
        t->set_row_index(i);
        t->set_tsi(1000 + i);
        for (int v = 0; v < 2; ++v) {
            cv1::Logo* logo = c->add_logos();
            logo->set_variant(cv1::LogoVariant(1 + v));
            logo->set_asset_id("asset-" + n + "-" + std::to_string(v));
            logo->set_mime_type("image/png");
            logo->set_size_bytes(24000);
        }
    }
    // The reply's total equals its number of channels; both are catalogueChannels.
    reply.set_total(catalogueChannels);
    return reply;
}

size_t scriptReplies(test::TestGrpcServer& server)
{
    server.reply(rpc::console::listBundles.path, test::ScriptedReply::with(bundles()));
    // The catalogue is built once and kept, so the returned size is that of the scripted message;
    // ByteSizeLong computes it without encoding the message or building it again.
    const cv1::ListChannelsResponse all = catalogue();
    server.reply(rpc::console::listChannels.path, test::ScriptedReply::with(all));
    return all.ByteSizeLong();
}

} // namespace quillane::bench
