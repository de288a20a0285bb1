// Exports through the real libzelvik.so, checked with tools of their own: `unzip -t` and Python's
// zipfile read the report, Python's hashlib walks its block chain and the openssl tool verifies its
// signature; the core's check passes it and names the first bad block after one changed byte; the
// password pages open with Node's WebCrypto for the right password only; output and titles that
// carry markup or a script's end stay text in both pages.

#include "zelvik/recording/RecordingFile.h"
#include "zelvik/recording/RecordingStore.h"
#include "zelvik/vault/LocalKeyStore.h"

#include "tests/support/RealCore.h"

#include "core_api/wire/records/RecordingRecords.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>

namespace recording_export_test {

namespace fs = std::filesystem;
using nlohmann::json;
using qv::test::RealCore;
using zelvik::recording::BlockKind;

enum : int32_t {
    kLocalKeyRef = 166,
    kRecordingExport = 195,
    kRecordingExportPlayer = 196,
    kRecordingInit = 197,
    kRecordingVerify = 209,
};

const std::string kScriptEnd = "</script><script>alert(1)</script>";
const std::string kOnError = "<img src=x onerror=alert(2)>";
const std::string kLabels =
    R"({"play":"Play","pause":"Pause","open":"Open","wrongPassword":"Wrong password.","reportTitle":"</title><script>alert(3)</script>"})";

RealCore &core() { return RealCore::instance(); }

std::string errorOf(const RealCore::Message &reply)
{
    if (reply.empty() || reply[0] != uint8_t(wire::ReplyAction::Error)) return {};
    wire::Reader reader(reply.data() + 1, reply.size() - 1);
    return reader.string();
}

template<class T> T resultOf(const RealCore::Message &reply)
{
    T value{};
    EXPECT_TRUE(!reply.empty() && reply[0] == uint8_t(wire::ReplyAction::Success)) << errorOf(reply);
    if (reply.empty() || reply[0] != uint8_t(wire::ReplyAction::Success)) return value;
    wire::Reader reader(reply.data() + 1, reply.size() - 1);
    wire::decode(reader, value);
    return value;
}

struct Ran {
    int status = -1;
    std::string out;
};

Ran run(const std::string &command)
{
    Ran r;
    FILE *pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return r;
    char chunk[4096];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) r.out.append(chunk, n);
    const int status = ::pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

bool have(const char *tool) { return run(std::string("command -v ") + tool).status == 0; }

std::string quoted(const fs::path &p) { return "'" + p.string() + "'"; }

std::string fileText(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string size(uint16_t cols, uint16_t rows)
{
    return {char(cols & 0xff), char(cols >> 8), char(rows & 0xff), char(rows >> 8)};
}

// The JSON of one of a page's data elements.
json pageJson(const std::string &page, const std::string &id)
{
    const std::string open = "<script type=\"application/json\" id=\"" + id + "\">";
    const size_t at = page.find(open);
    if (at == std::string::npos) return nullptr;
    const size_t from = at + open.size();
    return json::parse(page.substr(from, page.find("</script>", from) - from));
}

size_t count(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class RecordingExport : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(core().loaded()) << core().loadError();
        if (!std::getenv("QV_TEST_KEYRING")) GTEST_SKIP() << "needs the private keyring of with-keyring.sh";
        std::random_device random;
        _root = fs::temp_directory_path() / ("qv-recording-export-" + std::to_string(random()));
        _folder = _root / "recordings";
        const auto keyRef = resultOf<std::vector<uint8_t>>(core().async(kLocalKeyRef));
        {
            const auto key = zelvik::vault::LocalKeyStore::shared().resolve(keyRef);
            zelvik::recording::RecordingStore store(_folder, key);
            zelvik::recording::RecordingMeta meta;
            meta.title = "web-<b>1</b>";
            meta.cols = 60;
            meta.rows = 12;
            meta.redacted = true;
            meta.hiddenCount = 3;
            meta.startedAt = 1709626020000;
            meta = store.create(meta);
            _id = meta.id;
            zelvik::recording::RecordingFileWriter writer(store.partFile(_id), store.streamKey(), _id);
            std::string message;
            zelvik::recording::appendBlock(message, BlockKind::Resize, 0, size(60, 12));
            zelvik::recording::appendBlock(message, BlockKind::Output, 100, "\x1b[31mred-text\x1b[0m\r\n");
            zelvik::recording::appendBlock(message, BlockKind::Output, 200, kScriptEnd + "\r\n" + kOnError + "\r\n");
            zelvik::recording::appendBlock(message, BlockKind::Output, 300,
                                           "\x1b]133;A\x07$ \x1b]133;B\x07make deploy\r\n\x1b]133;C\x07");
            // Enough output for several blocks of the report.
            for (int i = 0; i < 40; ++i) {
                std::string lines;
                for (int j = 0; j < 60; ++j)
                    lines += "filler " + std::to_string(i * 60 + j) + std::string(70, '.') + "\r\n";
                zelvik::recording::appendBlock(message, BlockKind::Output, 400 + uint64_t(i) * 50, lines);
            }
            writer.write(message);
            writer.finish();
            meta.durationMs = 3000;
            meta.endedAt = meta.startedAt + 3000;
            meta.sizeBytes = writer.bytesWritten();
            store.update(meta);
            store.saveNotes(_id, {{"n0", 250, "</script><b>note</b>", 1709626020300}});
        }
        const auto opened = core().async(kRecordingInit, _folder.string(), keyRef);
        ASSERT_EQ(opened.at(0), uint8_t(wire::ReplyAction::Success)) << errorOf(opened);
        _tools = fs::path(QV_RECORDING_TEST_TOOLS);
    }
    void TearDown() override
    {
        if (!_root.empty()) fs::remove_all(_root);
    }

    RealCore::Message exportReport(const fs::path &to, bool showServer, std::optional<std::string> password)
    {
        return core().async(kRecordingExport, _id, to.string(), showServer, std::string("2.0+7"), password, kLabels,
                            std::string("en"), std::string("quorvane-recording-20240305-0907.zip"));
    }
    RealCore::Message exportPlayer(const fs::path &to, std::optional<std::string> password)
    {
        return core().async(kRecordingExportPlayer, _id, to.string(), true, std::string("2.0+7"), password, kLabels,
                            std::string("en"));
    }
    wire::ReportCheck verify(const fs::path &file)
    {
        return resultOf<wire::ReportCheck>(core().async(kRecordingVerify, file.string()));
    }
    json pythonCheck(const fs::path &zip)
    {
        const Ran r = run("python3 " + quoted(_tools / "check_report.py") + " check " + quoted(zip));
        EXPECT_EQ(r.status, 0) << r.out;
        return r.status == 0 ? json::parse(r.out) : json();
    }
    Ran nodeOpen(const fs::path &page, const std::string &password, const fs::path &out)
    {
        return run("node " + quoted(_tools / "open_sealed.mjs") + " " + quoted(page) + " '" + password + "' " +
                   quoted(out));
    }
    // The page's only executable script is its own, and nothing from the recording is markup.
    static void expectInert(const std::string &page)
    {
        EXPECT_EQ(count(page, "<script"), count(page, "<script type=\"application/json\"") + 1);
        EXPECT_EQ(page.find(kScriptEnd), std::string::npos);
        EXPECT_EQ(page.find("<img"), std::string::npos);
        EXPECT_EQ(page.find("<b>"), std::string::npos);
        EXPECT_EQ(page.find("alert(3)</script>"), std::string::npos);
    }

    fs::path _root;
    fs::path _folder;
    fs::path _tools;
    std::string _id;
};

TEST_F(RecordingExport, TheReportZipIsReadAndCheckedIndependently)
{
    for (const char *tool : {"python3", "unzip", "openssl"})
        if (!have(tool)) GTEST_SKIP() << tool << " is not installed";
    const fs::path zip = _root / "report.zip";
    const auto reply = exportReport(zip, false, std::nullopt);
    ASSERT_EQ(reply.at(0), uint8_t(wire::ReplyAction::Success)) << errorOf(reply);
    EXPECT_EQ(fs::status(zip).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
    const Ran tested = run("unzip -t " + quoted(zip));
    EXPECT_EQ(tested.status, 0) << tested.out;

    const json outside = pythonCheck(zip);
    EXPECT_TRUE(outside.value("signature", false));
    EXPECT_TRUE(outside["firstBad"].is_null());
    EXPECT_GT(outside.value("blocks", 0), 3);
    EXPECT_EQ(outside["blocks"], outside["chain"]);
    EXPECT_EQ(outside["members"], json::array({"manifest.json", "manifest.sig", "recording.qvb", "recording.txt"}));

    const auto check = verify(zip);
    EXPECT_TRUE(check.intact);
    EXPECT_TRUE(check.problems.empty());
    EXPECT_EQ(check.firstBadBlock, std::nullopt);
    EXPECT_EQ(check.blocksChecked, outside.value("blocks", 0u));
    EXPECT_EQ(check.server, std::nullopt); // not asked for
    EXPECT_EQ(check.startedMs, 1709626020000);
    EXPECT_EQ(check.endedMs, 1709626023000);
    EXPECT_EQ(check.hiding, true);
    EXPECT_EQ(check.hiddenCount, 3u);
    EXPECT_EQ(check.typedLines, false);
    EXPECT_TRUE(check.signedHere);
    EXPECT_TRUE(check.signedBy && check.signedBy->rfind("Ed25519 ", 0) == 0);

    const fs::path named = _root / "named.zip";
    ASSERT_EQ(exportReport(named, true, std::nullopt).at(0), uint8_t(wire::ReplyAction::Success));
    EXPECT_EQ(verify(named).server, "web-<b>1</b>");
}

TEST_F(RecordingExport, AChangedReportNamesItsFirstBadBlock)
{
    if (!have("python3")) GTEST_SKIP() << "python3 is not installed";
    const fs::path zip = _root / "report.zip";
    ASSERT_EQ(exportReport(zip, false, std::nullopt).at(0), uint8_t(wire::ReplyAction::Success));

    // One byte of the recording changed in block 1, the zip rewritten whole so that its CRCs fit.
    const fs::path changed = _root / "changed.zip";
    const Ran tamper = run("python3 " + quoted(_tools / "check_report.py") + " tamper " + quoted(zip) + " " +
                           quoted(changed) + " recording.qvb 70000");
    ASSERT_EQ(tamper.status, 0) << tamper.out;
    const auto check = verify(changed);
    EXPECT_FALSE(check.intact);
    EXPECT_EQ(check.firstBadBlock, 1u);
    EXPECT_EQ(pythonCheck(changed)["firstBad"], 1);

    // A changed manifest no longer carries its signature.
    const fs::path manifest = _root / "manifest.zip";
    ASSERT_EQ(run("python3 " + quoted(_tools / "check_report.py") + " tamper " + quoted(zip) + " " + quoted(manifest) +
                  " manifest.json 40")
                  .status,
              0);
    EXPECT_FALSE(verify(manifest).intact);

    // One raw byte of the file flipped.
    std::string bytes = fileText(zip);
    bytes[bytes.size() / 2] ^= 0x20;
    const fs::path flipped = _root / "flipped.zip";
    std::ofstream(flipped, std::ios::binary) << bytes;
    EXPECT_FALSE(verify(flipped).intact);

    // Not a report at all.
    const fs::path text = _root / "notes.zip";
    std::ofstream(text) << "just text";
    const auto foreign = verify(text);
    EXPECT_FALSE(foreign.intact);
    EXPECT_EQ(foreign.problems, std::vector<std::string>{"not_a_report"});
}

TEST_F(RecordingExport, ThePasswordReportOpensWithWebCryptoForTheRightPasswordOnly)
{
    for (const char *tool : {"python3", "node", "openssl"})
        if (!have(tool)) GTEST_SKIP() << tool << " is not installed";
    const fs::path page = _root / "report.html";
    const auto reply = exportReport(page, true, std::string("correct horse 7"));
    ASSERT_EQ(reply.at(0), uint8_t(wire::ReplyAction::Success)) << errorOf(reply);
    const std::string html = fileText(page);
    expectInert(html);
    EXPECT_EQ(html.find("make deploy"), std::string::npos); // sealed
    EXPECT_EQ(pageJson(html, "qv-config")["reportName"], "quorvane-recording-20240305-0907.zip");

    const fs::path opened = _root / "opened.zip";
    const Ran unsealed = nodeOpen(page, "correct horse 7", opened);
    ASSERT_EQ(unsealed.status, 0) << unsealed.out;
    const json how = json::parse(unsealed.out);
    EXPECT_EQ(how["iterations"], 600000);
    EXPECT_EQ(how["kdf"], "PBKDF2-SHA-256");
    EXPECT_TRUE(pythonCheck(opened).value("signature", false));
    EXPECT_TRUE(verify(opened).intact);

    EXPECT_EQ(nodeOpen(page, "correct horse 8", _root / "wrong.zip").status, 2);
}

TEST_F(RecordingExport, ThePlayerPagePaintsOurScreensAsTextOnly)
{
    const fs::path page = _root / "player.html";
    const auto reply = exportPlayer(page, std::nullopt);
    ASSERT_EQ(reply.at(0), uint8_t(wire::ReplyAction::Success)) << errorOf(reply);
    const std::string html = fileText(page);
    expectInert(html);
    const json data = pageJson(html, "qv-data");
    ASSERT_TRUE(data.is_object());
    EXPECT_EQ(data["server"], "web-<b>1</b>");
    ASSERT_FALSE(data["frames"].empty());
    EXPECT_GE(data["keys"].size(), 1u);
    // The red run keeps its colour; the planted markup is a row's text.
    std::string all;
    bool red = false;
    for (const auto &frame : data["frames"])
        for (const auto &[row, runs] : frame[2].items())
            for (const auto &r : runs) {
                all += r[0].get<std::string>() + "\n";
                if (r[0] == "red-text") red = data["styles"][r[1].get<size_t>()].get<std::string>() == "color:#cd3131;";
            }
    EXPECT_TRUE(red);
    EXPECT_NE(all.find(kScriptEnd), std::string::npos);
    EXPECT_NE(all.find(kOnError), std::string::npos);
    ASSERT_EQ(data["commands"].size(), 1u);
    EXPECT_EQ(data["commands"][0][1], "make deploy");
    EXPECT_EQ(data["notes"][0][1], "</script><b>note</b>");
    // Full screens at intervals, each starting a run of frames that apply on top of it.
    for (const auto &key : data["keys"]) EXPECT_EQ(data["frames"][key.get<size_t>()][1], 1);
}

TEST_F(RecordingExport, ThePasswordPlayerPageOpensWithWebCrypto)
{
    if (!have("node")) GTEST_SKIP() << "node is not installed";
    const fs::path page = _root / "player.html";
    ASSERT_EQ(exportPlayer(page, std::string("pass phrase")).at(0), uint8_t(wire::ReplyAction::Success));
    const std::string html = fileText(page);
    expectInert(html);
    EXPECT_TRUE(pageJson(html, "qv-data").is_null());
    const fs::path opened = _root / "data.json";
    const Ran unsealed = nodeOpen(page, "pass phrase", opened);
    ASSERT_EQ(unsealed.status, 0) << unsealed.out;
    const json data = json::parse(fileText(opened));
    EXPECT_FALSE(data["frames"].empty());
    EXPECT_EQ(nodeOpen(page, "pass phrasE", _root / "wrong.json").status, 2);
}

} // namespace recording_export_test
