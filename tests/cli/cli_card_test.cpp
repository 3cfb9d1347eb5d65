// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_card.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>

#include "base/text.h"
#include "cli_fixture.h"
#include "support/fakes.h"

namespace sw7240::test {
namespace {

using nlohmann::json;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The rows of the card's tables: the row's name and its cells' texts, blanks around removed.
std::vector<std::vector<std::string>> CardRows(const std::string& html) {
  static const std::regex row("<tr><th>([^<]*)</th>((?:<td[^>]*>[^<]*</td>)*)</tr>");
  static const std::regex cell("<td[^>]*>([^<]*)</td>");
  std::vector<std::vector<std::string>> rows;
  for (auto r = std::sregex_iterator(html.begin(), html.end(), row); r != std::sregex_iterator();
       ++r) {
    std::vector<std::string> texts = {(*r)[1]};
    const std::string cells = (*r)[2];
    for (auto c = std::sregex_iterator(cells.begin(), cells.end(), cell);
         c != std::sregex_iterator(); ++c) {
      texts.push_back(Trimmed((*c)[1].str()));
    }
    rows.push_back(texts);
  }
  return rows;
}

class CliCardTest : public CliFixture {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    MemoryImage image = NoiseImage(11);
    image.WriteBytes(0x000, Bytes("\x02\x11\x23\x45\x67\x00", 6));  // DSC ID 0217356903
    image.WriteByte(0x005, static_cast<uint8_t>(255 - (0x02 + 0x11 + 0x23 + 0x45 + 0x67) % 256));
    image.WriteBytes(0x010, Bytes(6, '\0'));            // ATIS ID off
    image.WriteBytes(0x150, Bytes("\x20\x00\x86", 3));  // memory channel 0: INT 16, L and P
    image.WriteByte(0x122, 0x08);                       // WX 1 inhibited
    image.WriteByte(0x123, 0x04);                       // WX 2 locked out
    image.WriteByte(0x124, 0x00);                       // WX 3 in use
    boat = dir.Write("boat.qlx", CloneText(image));
  }
  void TearDown() override {
    unsetenv("TZ");
    tzset();
  }
  CliRun Card(const std::vector<std::string>& words) {
    Platform platform = MakePlatform();
    platform.clock = &fixedClock;
    return Run(words, platform);
  }

  FakeClock fixedClock{3600.0, 0};  // 2024-05-01 01:00 UTC
  std::string boat;
};

TEST_F(CliCardTest, HoldsTheIdentitiesEveryMemoryChannelTheWxInUseAndTheSettings) {
  const CliRun run = Card({"--card", boat});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string& html = run.out;
  EXPECT_TRUE(html.starts_with("<!DOCTYPE html>\n<html lang=\"en\">"));
  EXPECT_TRUE(Contains(html, "<h2>DSC ID</h2><p>0217356903</p>"));
  EXPECT_TRUE(Contains(html, "<h2>ATIS ID</h2><p>OFF</p>"));
  EXPECT_TRUE(Contains(html, "boat.qlx</span><br>made 2024-05-01 01:00</p>"));
  const std::vector<std::vector<std::string>> rows = CardRows(html);

  // Every memory channel as the memory screen shows it: each half of the screen's rows that
  // names a channel, left half first.
  const json memory = json::parse(Run({"--show", boat, "--screen", "memory", "--json"}).out);
  std::vector<std::vector<std::string>> channels;
  for (size_t half : {0u, 5u}) {
    for (const json& row : memory["screens"][0]["rows"]) {
      if (row[half]["text"] == "") continue;
      std::vector<std::string> texts;
      for (size_t c = half; c < half + 5; ++c) texts.push_back(row[c]["text"]);
      channels.push_back(texts);
    }
  }
  ASSERT_EQ(channels.size(), 28u);
  ASSERT_GE(rows.size(), channels.size());
  EXPECT_EQ(std::vector(rows.begin(), rows.begin() + 28), channels);
  EXPECT_EQ(channels[0], (std::vector<std::string>{"0", "INT  16", "L", "P", "D"}));
  EXPECT_EQ(channels[27][0], "DSCS");

  // Every common setting that applies, by its title, then the WX channels in use.
  const json common = json::parse(Run({"--show", boat, "--screen", "common", "--json"}).out);
  size_t next = 28;
  for (size_t half : {0u, 2u}) {
    for (const json& row : common["screens"][0]["rows"]) {
      if (!row[half + 1]["applies"]) continue;
      ASSERT_LT(next, rows.size());
      EXPECT_EQ(rows[next++], (std::vector<std::string>{row[half]["text"], row[half + 1]["text"]}));
    }
  }
  EXPECT_EQ(next, 28u + 24u);
  ASSERT_EQ(rows.size(), next + 2);
  EXPECT_EQ(rows[next][0], "CH No.");
  EXPECT_EQ(rows[next][1], "2");
  EXPECT_EQ(rows[next][2], "3");
  EXPECT_EQ(rows[next + 1][0], "LOCK-OUT");
  EXPECT_EQ(rows[next + 1][1], "L");
  EXPECT_EQ(rows[next + 1][2], "");
}

TEST_F(CliCardTest, IsOneFileThatNeedsNothingElseAndEscapesEveryText) {
  // A name that is markup, a reference, quotes and a control sequence, and one that is not
  // UTF-8: the card shows them as messages do, as text.
  for (const std::string name : {"<script>&amp;\"'\x1b[2J.qlx", "bad\xff.qlx"}) {
    SCOPED_TRACE(ControlsEscaped(name));
    const std::string path = dir.Write(name, dir.Read("boat.qlx"));
    const CliRun run = Card({"--card", path});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string& html = run.out;
    for (const char* outside : {"<script", "<link", "<img", "<iframe", "src=", "href=", "url(",
                                "@import", "http:", "https:", "//"}) {
      EXPECT_FALSE(Contains(html, outside)) << outside;
    }
    for (unsigned char c : html) EXPECT_TRUE(c >= 0x20 || c == '\n') << static_cast<int>(c);
    EXPECT_TRUE(Contains(html, "<span class=\"file\">" + HtmlEscaped(ShownName(name)) + "</span>"));
  }
  EXPECT_EQ(HtmlEscaped("<a href=\"x\">&'</a>"),
            "&lt;a href=&quot;x&quot;&gt;&amp;&#39;&lt;/a&gt;");
}

TEST_F(CliCardTest, WritesTheFileAsOtherOutputsAndRefusesAsShowDoes) {
  const std::string card = dir / "card.html";
  ASSERT_EQ(Card({"--card", boat, "--html", card}).status, 0);
  EXPECT_EQ(dir.Read("card.html"), Card({"--card", boat}).out);

  // The card's output is the input: refused before anything is written.
  const std::string before = dir.Read("boat.qlx");
  const CliRun same = Card({"--card", boat, "--html", dir / "BOAT.QLX"});
  EXPECT_EQ(same.status, 1);
  EXPECT_TRUE(Contains(same.err, "is the same file as")) << same.err;
  EXPECT_EQ(dir.Read("boat.qlx"), before);

  // Whatever --show refuses, the card refuses in the same words, and writes nothing.
  const std::string good = CloneText(BlankImage());
  for (const auto& [name, content] : std::vector<std::pair<std::string, std::string>>{
           {"empty.qlx", "\x1A"},
           {"short.qlx", good.substr(0, 200)},
           {"header.qlx", "14280002\r\n" + good.substr(10)},
           {"gone.qlx", ""}}) {
    SCOPED_TRACE(name);
    if (!content.empty()) dir.Write(name, content);
    const CliRun show = Run({"--show", dir / name});
    const CliRun refused = Card({"--card", dir / name, "--html", dir / "new.html"});
    EXPECT_EQ(show.status, 1);
    EXPECT_EQ(refused.status, show.status);
    EXPECT_EQ(refused.err, show.err);
    EXPECT_EQ(refused.out, "");
    EXPECT_FALSE(std::filesystem::exists(dir / "new.html"));
  }
}

}  // namespace
}  // namespace sw7240::test
