/*
 * Checks the helpers that turn game text into rich-text markup, split and wrap strings, read texts
 * and colours from the language pack, and build rich-text and edit-box widgets. Most tests run a
 * table of inputs and exact outputs inside a fixture whose environment holds three emoticon
 * pictures. The markup writers are also compared on random texts with a slow, simple version of
 * the same rules, the Reference struct. Several helpers are called twice, directly and through the
 * helper table with dynamic values, and the last test drives them from JSON lines.
 */
#include <quorin/gameui/markup.hpp>
#include <quorin/gameui/rich_text.hpp>

#include <cctype>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <quorin/engine/panel.hpp>
#include <quorin/error.hpp>
#include <quorin/gameui/environment.hpp>
#include <quorin/gameui/helper_table.hpp>
#include <quorin/gameui/literal.hpp>
#include <quorin/zero/table.hpp>

#include <quorin/tools/ui_calls.hpp>

namespace quorin::gameui {
namespace {

using Json = nlohmann::ordered_json;
using zero::Table;

const std::string kImg = "<img src=assetsRes/res/friends/emotion/";
std::string img(const std::string& name) { return kImg + name + ".png scale=1.0 />"; }

struct Markup : ::testing::Test {
  Environment env;
  Markup() {
    // The names cover letters, digits, "_", "-" and bytes from 0x80 up. The random test lists the
    // same three names for Reference, and the two lists must stay equal.
    for (const char* n : {"smile", "a_b-1", "\xe7\xac\x91"})  // the last is a CJK character
      env.files().addFile("assetsRes/res/friends/emotion/" + std::string(n) + ".png");
  }
};

struct TextCase {
  std::string in;
  std::string want;
};

TEST_F(Markup, ColourCodesLineBreaksAndEscapes) {
  // A colour code ends the current run, and a run without text gives no division, which is why
  // "#H#r#A" yields nothing. CR and LF each become a line feed, so "\r\n" gives two. A "#" or
  // backslash at the very end has nothing to combine with and stays.
  const TextCase cases[] = {
      {"#HRed#nNormal", "<div fontcolor=#FF3535>Red</div><div>Normal</div>"},
      {"a#xb#Zc", "<div>a#xb#Zc</div>"},  // no code: both characters stay
      {"ab#", "<div>ab#</div>"},
      {"\r\n", "<div>\n\n</div>"},
      {"a\\nb", "<div>a\nb</div>"},
      {"a\\", "<div>a\\</div>"},
      {"#\\n", "<div>#\\n</div>"},  // "#" takes the backslash with it
      {"", ""},
      {"#H#r#A", ""},
      {"#H#rX", "<div fontcolor=#ff0000>X</div>"},
      {"x#by#n", "<div>x</div><div fontcolor=#000000>y</div>"},
      {"#Ha\nb", "<div fontcolor=#FF3535>a\nb</div>"},
      {"<b>&amp;", "<div>&lt;b&gt;&amp;amp;</div>"},
      {"#H[smile]!", "<div fontcolor=#FF3535>" + img("smile") + "!</div>"},
      {"#\xe4\xb8\xad", "<div>#\xe4\xb8\xad</div>"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(formatRichText(c.in), c.want) << c.in;
}

TEST_F(Markup, CodesMeetBracketsAndEscapes) {
  const std::string smile = img("smile");
  // Codes split the text before brackets are paired, so in "[a#H]" the two brackets land in
  // different runs and never meet. In "[sm\rile]" the line break has already become part of the
  // name, which then holds a character no name may have.
  const TextCase cases[] = {
      {"[a#H]", "<div>[a</div><div fontcolor=#FF3535>]</div>"},
      {"#H&", "<div fontcolor=#FF3535>&amp;</div>"},
      {"#[smile]", "<div>#" + smile + "</div>"},  // "#" keeps the bracket it takes
      {"#<", "<div>#&lt;</div>"},
      {"#\r", "<div>#\r</div>"},  // taken with the "#": not a line break
      {"[sm\rile] [sm\\nile]", "<div>[sm\nile] [sm\nile]</div>"},
      {"#H[[smile]", "<div fontcolor=#FF3535>[" + smile + "</div>"},
      // Each run has its own emoticons.
      {"[[smile]]#n[smile]", "<div>[[smile]]</div><div>" + smile + "</div>"},
      {"[smile]#r[[smile]]", "<div>" + smile + "</div><div fontcolor=#ff0000>[[smile]]</div>"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(formatRichText(c.in), c.want) << c.in;
}

// The writers against a plain reading of the rules on many random texts:
// runs first, then for each outermost bracket group that names an existing
// picture, every occurrence replaced, one name after the other.
struct Reference {
  // A name needs at least one character, so "[]" is never a picture.
  static bool isName(const std::string& n) {
    if (n.empty()) return false;
    for (const char ch : n) {
      // std::isalnum is undefined for negative values, and char may be signed, so bytes from 0x80
      // up have to be converted first.
      const auto c = static_cast<unsigned char>(ch);
      if (!(std::isalnum(c) || c == '_' || c == '-' || c >= 0x80)) return false;
    }
    return true;
  }
  static std::string escape(const std::string& s) {
    std::string o;
    // Each input character is looked at once, so the "&" of an entity just written is not escaped
    // again.
    for (const char c : s)
      o += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
    return o;
  }
  // Works in two steps: collect the names of the outermost groups, then replace them in the whole
  // text. The text is taken by value because the second step edits it.
  static std::string emoticons(std::string text, const std::set<std::string>& files) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '[') continue;
      int depth = 0;
      std::size_t j = i;
      for (; j < text.size(); ++j) {
        // The depth counts open brackets from i on and reaches 0 at the partner of the first. For
        // "[[smile]" from index 0 it ends at 1, so that bracket is unmatched; from index 1 it
        // closes and gives "smile".
        depth += text[j] == '[' ? 1 : text[j] == ']' ? -1 : 0;
        if (depth == 0) break;
      }
      if (j == text.size()) continue;  // unmatched: search on from the next byte
      names.push_back(text.substr(i + 1, j - i - 1));
      // Jumping to the closing bracket skips everything nested inside. "[[smile]]" therefore gives
      // the single name "[smile]", which isName refuses.
      i = j;
    }
    for (const std::string& n : names) {
      if (!isName(n) || !files.count(n)) continue;
      const std::string from = "[" + n + "]", to = img(n);
      // Replacement covers all occurrences, also those inside a group that was refused: "[[smile]]
      // [smile]" collects "[smile]" and "smile", and the second name turns both places into
      // images. The search resumes after the inserted tag, so it never rescans its own output.
      for (std::size_t at = text.find(from); at != std::string::npos;
           at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    }
    return text;
  }
  static std::string division(const std::string& text, const std::string& color,
                              const std::set<std::string>& files) {
    // The colour "def" stands for no fontcolor attribute at all.
    const std::string open = color == "def" ? "<div>" : "<div fontcolor=" + color + ">";
    // Escaping comes first. The other way round, the angle brackets of the image tags would be
    // escaped as well.
    return open + emoticons(escape(text), files) + "</div>";
  }
  // Scans the text once, gathering characters in `run` until a colour code or the end closes it as
  // a division.
  static std::string richText(const std::string& s, const std::set<std::string>& files) {
    std::string out, run, color = "def";
    for (std::size_t i = 0; i < s.size(); ++i) {
      const char c = s[i];
      if (c == '\r' || c == '\n') {
        run += '\n';
      } else if (c == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
        // The backslash and the "n" count as one line break, so the index moves past both. A
        // backslash that ends the text fails the length test and is kept.
        run += '\n';
        ++i;
      } else if (c == '#' && i + 1 < s.size()) {
        // This asks the same colorOfCode as the tested writers, so a wrong colour in that table
        // would agree with itself here. EveryColourCode checks the table against literal values.
        if (const auto code = colorOfCode(s[i + 1])) {
          // The finished run has to be written before `color` changes, since it belongs to the
          // colour in force until now.
          if (!run.empty()) out += division(run, color, files);
          run.clear();
          color = std::string(*code);
        } else {
          // The byte after "#" is copied without being looked at again. In "#\\n" the backslash
          // goes with the "#", and the "n" that follows is plain text.
          run += s.substr(i, 2);
        }
        ++i;
      } else {
        run += c;
      }
    }
    // The last run has no code after it to close it. Empty input leaves it empty, and the result
    // is an empty string, not an empty division.
    if (!run.empty()) out += division(run, color, files);
    return out;
  }
  // Links: each address of an outermost group with "http" in turn, every
  // occurrence of it in braces replaced.
  static std::string links(const std::string& str) {
    // Addresses are collected from the escaped text, so they already hold entities and can go into
    // the link as they are.
    std::string text = escape(str);
    std::vector<std::string> addresses;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '{') continue;
      int depth = 0;
      std::size_t j = i;
      for (; j < text.size(); ++j) {
        depth += text[j] == '{' ? 1 : text[j] == '}' ? -1 : 0;
        if (depth == 0) break;
      }
      if (j == text.size()) continue;
      const std::string a = text.substr(i + 1, j - i - 1);
      if (a.find("http") != std::string::npos) addresses.push_back(a);
      i = j;
    }
    // The order of addresses matters. In "{http}{x{http}}" they are "http" and "x{http}": the
    // first replaces both inner "{http}", and after that the text "{x{http}}" is gone, so the
    // second finds nothing.
    for (const std::string& a : addresses) {
      const std::string from = "{" + a + "}", to = "<a id=123 fontcolor=#00ff00>" + a + "</a>";
      for (std::size_t at = text.find(from); at != std::string::npos;
           at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    }
    return "<div>" + text + "</div>";
  }
};

TEST_F(Markup, WritersAgreeWithAPlainReadingOfTheRules) {
  const std::set<std::string> files{"smile", "a_b-1", "\xe7\xac\x91"};
  // Brackets are listed twice to come up more often. "nope" is a well-formed name with no picture,
  // and the colour letters also occur as plain text.
  const std::vector<std::string> pieces{
      "[",  "[", "]", "]", "#",     "H",     "n",    "x", "\\",           "\r",
      "\n", "&", "<", ">", "smile", "a_b-1", "nope", " ", "\xe7\xac\x91", "a"};
  // The seed is fixed and the standard defines this generator's output, so a failing text comes up
  // again on the next run.
  std::mt19937 rng(12);
  for (int k = 0; k < 3000; ++k) {
    std::string text;
    // Gives 0 to 23 pieces, so the empty text is covered too.
    const int n = static_cast<int>(rng() % 24);
    for (int p = 0; p < n; ++p) text += pieces[rng() % pieces.size()];
    ASSERT_EQ(formatRichText(text), Reference::richText(text, files)) << text;
    // The chat writer is compared with a single division, without the run scanner: colour codes,
    // CR and the backslash form of a line break must pass through it as ordinary text.
    ASSERT_EQ(formatStrForChat(text, Value("#123456")), Reference::division(text, "#123456", files))
        << text;
  }
  // Only braces, "http" and one character to escape matter for links. With so few pieces, nested,
  // repeated and unmatched groups are common in texts of up to 15 pieces.
  const std::vector<std::string> linkPieces{"{", "{", "}", "}", "http", "http", "x", "<", " "};
  for (int k = 0; k < 20000; ++k) {
    std::string text;
    const int n = static_cast<int>(rng() % 16);
    for (int p = 0; p < n; ++p) text += linkPieces[rng() % linkPieces.size()];
    ASSERT_EQ(getRichTxtWithLinkFormatStr(text), Reference::links(text)) << text;
  }
}

TEST_F(Markup, EveryColourCode) {
  // These values are written out by hand and are the real check of the code table. The trailing
  // "t" in each call is needed because a code with no text after it gives no output.
  const std::pair<char, const char*> codes[] = {
      {'A', "#D9CBAF"}, {'B', "#785842"}, {'C', "#FFFFFF"}, {'D', "#2C2C2C"}, {'E', "#205030"},
      {'F', "#2FB835"}, {'G', "#5E0808"}, {'H', "#FF3535"}, {'I', "#F3D272"}, {'J', "#5A2F16"},
      {'K', "#109EBC"}, {'L', "#818181"}, {'M', "#95B6C4"}, {'N', "#F69E2D"}, {'O', "#474747"},
      {'P', "#3C0606"}, {'Q', "#6F3E22"}, {'b', "#000000"}, {'r', "#ff0000"}};
  for (const auto& [letter, colour] : codes)
    EXPECT_EQ(formatRichText(std::string("#") + letter + "t"),
              std::string("<div fontcolor=") + colour + ">t</div>")
        << letter;
  // "n" is a code as well, but it returns to the default colour and so has no attribute.
  EXPECT_EQ(formatRichText("#nt"), "<div>t</div>");
  // Case counts: "r" and "b" are codes while "R" is not, and "A" and "C" are codes while "a" and
  // "c" are not.
  for (char c : std::string("RSZacmz0#")) EXPECT_FALSE(colorOfCode(c)) << c;
}

TEST_F(Markup, ChatColourIsTheTableOrASafeTextElseTheDefault) {
  // A colour table is written as two hex digits per component, so 255, 0, 16 gives #FF0010. A text
  // must start with "#" but need not have six digits, as "#abc" shows.
  const std::pair<Value, const char*> cases[] = {
      {colorValue({255, 0, 16}), "#FF0010"},
      {colorValue({0, 0, 0}), "#000000"},
      {Value("#abc"), "#abc"},
      {Value("red"), "#2C2C2C"},
      {Value("#ab c>"), "#2C2C2C"},  // would break the tag
      {Value(), "#2C2C2C"},
      {Value(5), "#2C2C2C"},
  };
  for (const auto& [colour, want] : cases)
    EXPECT_EQ(formatStrForChat("x", colour), std::string("<div fontcolor=") + want + ">x</div>")
        << want;
  zero::TableRef partial = Table::make();
  partial->set(Value("r"), Value(1));
  partial->set(Value("g"), Value(2));
  // With "b" still missing the whole table is refused, and the two components it has are not used.
  EXPECT_EQ(formatStrForChat("x", Value(partial)), "<div fontcolor=#2C2C2C>x</div>");
  partial->set(Value("b"), Value(300));  // components are kept to 0 to 255
  EXPECT_EQ(formatStrForChat("x", Value(partial)), "<div fontcolor=#0102FF>x</div>");
  // A missing text still gives a division, unlike formatRichText, which returns nothing for an
  // empty one.
  EXPECT_EQ(formatStrForChat(std::nullopt, Value("#FF0000")), "<div fontcolor=#FF0000></div>");
}

TEST_F(Markup, OutermostBracketNamesWithAFileBecomeImages) {
  const std::string smile = img("smile");
  // In "[a[smile]b][smile]" the outer groups are "a[smile]b", which is no name, and "smile".
  // Replacing the second everywhere also reaches the copy inside the first, while "[[smile]]"
  // alone has no outer "smile" and stays as it is.
  const TextCase cases[] = {
      {"[smile] and [smile]", smile + " and " + smile},
      {"[[smile]]", "[[smile]]"},  // the outer group's name holds brackets
      {"[[smile]] [smile]", "[" + smile + "] " + smile},
      {"[a[smile]b][smile]", "[a" + smile + "b]" + smile},
      {"[nofile]", "[nofile]"},
      {"[bad name] [a.b] [] [a/b]", "[bad name] [a.b] [] [a/b]"},
      {"[a_b-1]", img("a_b-1")},
      {"[\xe7\xac\x91]", img("\xe7\xac\x91")},
      {"[smile", "[smile"},
      {"[[smile]", "[" + smile},  // the unmatched bracket starts no group
      {"][smile]]", "]" + smile + "]"},
      {"<[smile]>&", "&lt;" + smile + "&gt;&amp;"},
      {"[&lt;]", "[&amp;lt;]"},
  };
  for (const TextCase& c : cases)
    EXPECT_EQ(formatStrForChat(c.in, Value()), "<div fontcolor=#2C2C2C>" + c.want + "</div>")
        << c.in;
  EXPECT_TRUE(env.traceLines().empty());  // a missing picture logs nothing
}

TEST_F(Markup, RunsToDivisions) {
  EXPECT_EQ(txts2html({}), "");
  // Each run gives one division even when its text is empty, so the last one appears as an empty
  // pair of tags.
  EXPECT_EQ(txts2html({{"a", "def"}, {"b [smile]", "#FF3535"}, {"", "def"}}),
            "<div>a</div><div fontcolor=#FF3535>b " + img("smile") + "</div><div></div>");
  // A colour that does not fit in the attribute, such as "x y" or an empty text, is left out
  // instead of being written or refused with an error.
  EXPECT_EQ(txts2html({{"<x>", "x y"}, {"z", ""}}), "<div>&lt;x&gt;</div><div>z</div>");

  // Through the table: runs are tables; a missing text is empty, a number a text.
  const auto& ui = HelperTable::get();
  // The first run has a colour but no text, the second a number as its text.
  zero::TableRef r1 = Table::make(), r2 = Table::make();
  r1->set(Value("color"), Value("def"));
  r2->set(Value("text"), Value(12));
  r2->set(Value("color"), Value("#00FF00"));
  const Value runs(Table::makeList({Value(r1), Value(r2)}));
  EXPECT_EQ(ui->call("txts2html", {runs}),
            Results{Value("<div></div><div fontcolor=#00FF00>12</div>")});
  EXPECT_EQ(ui->call("txts2html", {Value(Table::make())}), Results{Value("")});
  // A list element that is not a table is an error, whereas a missing field in a run is not.
  EXPECT_THROW(ui->call("txts2html", {Value(Table::makeList({Value(1)}))}), Error);
}

TEST_F(Markup, AddressesInBracesWithHttpBecomeLinks) {
  const std::string a = "<a id=123 fontcolor=#00ff00>";
  // A group without lower-case "http" keeps its braces. Escaping also applies inside an address
  // and to markup the text already contains, so a caller cannot pass in a ready-made link.
  const TextCase cases[] = {
      {"see {http://a.b/c?x=1%20(2)-y}", "see " + a + "http://a.b/c?x=1%20(2)-y</a>"},
      {"{https://x} {https://x}", a + "https://x</a> " + a + "https://x</a>"},
      {"{nolink} {HTTP://a}", "{nolink} {HTTP://a}"},
      {"", ""},
      {"{http://a?<b>&}", a + "http://a?&lt;b&gt;&amp;</a>"},
      {"<a href=x>", "&lt;a href=x&gt;"},
      {"{http", "{http"},
      {"{x {http://a} y}", a + "x {http://a} y</a>"},  // the outer group is the address
      {"{{http://a}", "{" + a + "http://a</a>"},
      // One address after the other: a link keeps the braces inside it, and a
      // group in which an earlier address became a link no longer matches.
      {"{x{http}y http}{http}", a + "x" + a + "http</a>y http</a>" + a + "http</a>"},
      {"{http}{x{http}}", a + "http</a>{x" + a + "http</a>}"},
  };
  for (const TextCase& c : cases)
    EXPECT_EQ(getRichTxtWithLinkFormatStr(c.in), "<div>" + c.want + "</div>") << c.in;
}

TEST_F(Markup, CharactersSplitByTheirLeadByte) {
  using Chars = std::vector<std::string>;
  struct Case {
    std::string in;
    Chars want;
  };
  // The lead byte alone sets how many bytes are taken, and the following bytes are not checked.
  // 0x80, 0xf8 and 0xff each stand alone, while 0xf7 asks for four bytes and gets the two that are
  // left. The NUL case needs an explicit length, as a plain literal would end at the NUL.
  const Case cases[] = {
      {"\xe4\xb8\xad\xe6\x96\x87"
       "a",
       {"\xe4\xb8\xad", "\xe6\x96\x87", "a"}},
      {"", {}},
      {"\xff\x80"
       "a",
       {"\xff", "\x80", "a"}},
      {std::string("\0b", 2), {std::string(1, '\0'), "b"}},
      {"\xc3\xa9\xf0\x9f\x98\x80", {"\xc3\xa9", "\xf0\x9f\x98\x80"}},
      {"\xf8\xf7\x80", {"\xf8", "\xf7\x80"}},  // cut short by the end
  };
  for (const Case& c : cases) {
    const CharSplit s = stringToChar_(c.in);
    EXPECT_EQ(s.chars, c.want);
    // The length is in bytes, not in characters, even when the text is malformed.
    EXPECT_EQ(s.length, c.in.size());
  }
  const Results r = HelperTable::get()->call("stringToChar_", {Value("\xe4\xb8\xad"
                                                                     "ab")});
  ASSERT_EQ(r.size(), 2u);
  ASSERT_TRUE(r[0].asTable());
  EXPECT_EQ(r[0].asTable()->length(), 3u);
  EXPECT_EQ(r[0].asTable()->get(Value(1)), Value("\xe4\xb8\xad"));
  // One character of three bytes and two of one byte make 5, next to a list of 3 entries.
  EXPECT_EQ(r[1], Value(5));
}

TEST_F(Markup, LinesBreakBeforeTheCharacterThatOverflows) {
  const std::string zh = "\xe4\xb8\xad", wen = "\xe6\x96\x87", zi = "\xe5\xad\x97";
  struct Case {
    std::string in;
    double width;
    std::string want;
  };
  // A wide character counts as 3 and a narrow one as 1. With width 6 two wide ones fill the line
  // and the third would make 9, so the break goes before it. An LF in the text adds 1 and does not
  // restart the count, which is why "a\nb" at width 2 gets a second one.
  const Case cases[] = {
      {zh + wen + zi, 6, zh + wen + "\n" + zi},
      {"abc", 3, "abc"},
      {"abcd", 3, "abc\nd"},
      {"a" + zh, 4, "a" + zh},
      {"ab" + zh, 4, "ab\n" + zh},
      {"a\nb", 2, "a\n\nb"},  // an LF is a narrow character
      {"", 5, ""},
      {"\x80\x80", 2, "\x80\x80"},  // 128 is narrow
      {"a\xe4", 10, "a\xe4"},       // a wide character cut by the end
      // Below the stated domain: a character wider than the line stands alone.
      {zh + "a", 1, zh + "\na"},
      {"ab" + zh, 2, "ab\n" + zh},
      {"ab", 0, "a\nb"},
      {"ab", -5, "a\nb"},
  };
  for (const Case& c : cases) EXPECT_EQ(setLinefeed(c.in, c.width), c.want) << c.in << c.width;
}

TEST_F(Markup, TextsFromTheLanguagePack) {
  env.app().languagePack().set("title", "Title");
  // An entry equal to its own key is treated like a missing one, so the widget keeps its old text.
  env.app().languagePack().set("same", "same");
  auto text = engine::Text::create();
  text->setString("old");
  changeTextContent(text, "missing");
  changeTextContent(text, std::nullopt);
  changeTextContent(text, "same");
  EXPECT_EQ(text->string(), "old");
  changeTextContent(text, "title");
  EXPECT_EQ(text->string(), "Title");
  changeTextContent(nullptr, "title");  // nothing to change
  EXPECT_FALSE(isAutoCreateAccount());
}

TEST_F(Markup, ColoursFromTheLanguagePack) {
  const Value green = colorValue({0, 255, 0});
  // Flattens the three components into one string so that the table of cases can hold its expected
  // colours as text. A result that is no table gives a message instead of a null dereference.
  auto rgb = [](const Value& v) {
    const Table* t = v.asTable();
    if (!t) return std::string("no table");
    return zero::dump(t->get(Value("r"))) + "," + zero::dump(t->get(Value("g"))) + "," +
           zero::dump(t->get(Value("b")));
  };
  const Value mine = colorValue({1, 2, 3});
  // A missing entry or a key that is not text gives the caller's fallback, and green when the
  // fallback is nil.
  EXPECT_EQ(rgb(toColor(Value("none"), Value())), "0,255,0");
  EXPECT_EQ(toColor(Value("none"), mine), mine);
  EXPECT_EQ(rgb(toColor(Value(5), Value())), "0,255,0");
  EXPECT_EQ(toColor(Value(), mine), mine);

  struct Case {
    const char* entry;
    const char* want;  // "default" for the fallback
  };
  // The entry is read as a plain table literal and never run. Signs, hex numbers, exponents,
  // quoted keys and ";" are accepted, so 0x10 reads as 16 and 1.5e1 as 15. Extra fields do no
  // harm, but anything beyond one literal falls back to the default.
  const Case cases[] = {
      {"{r=1, g=2, b=3}", "1,2,3"},
      {" { [\"r\"] = 255 ; ['g'] = 0x10, b = -0, } ", "255,16,0"},
      {"{r=1.5e1, g=+2, b=.5}", "15,2,0.5"},
      {"{r=1, g=2, b=3, alpha={1}}", "1,2,3"},
      {"{r=1, g=2, b=3} x", "default"},
      {"{r=f(), g=0, b=0}", "default"},  // a call
      {"{r=x, g=0, b=0}", "default"},    // a name as a value
      {"{r=1+2, g=0, b=0}", "default"},  // an operator
      {"os.exit()", "default"},
      {"5", "default"},
      {"{r=1,,g=2}", "default"},
      {"{r=\"a\\q\"}", "default"},
      {"{[nil]=1}", "default"},
      {"{r=0x}", "default"},
      {"{", "default"},
  };
  for (const Case& c : cases) {
    // Each case gets its own environment. While it lives the helper reads its language pack, not
    // the fixture's, and once the loop is over the fixture's is in use again.
    Environment fresh;
    fresh.app().languagePack().set("c", c.entry);
    const Value got = toColor(Value("c"), Value());
    // Converted to std::string because comparing two char pointers would compare addresses.
    if (std::string(c.want) == "default")
      EXPECT_EQ(rgb(got), "0,255,0") << c.entry;
    else
      EXPECT_EQ(rgb(got), c.want) << c.entry;
  }
  // Positions and texts are data too; a literal longer than the reader takes is refused.
  env.app().languagePack().set("list", "{'a\\n\\65', \"b\", true, nil, r = 9}");
  const Value list = toColor(Value("list"), Value());
  ASSERT_TRUE(list.asTable());
  EXPECT_EQ(list.asTable()->get(Value(1)), Value("a\nA"));
  EXPECT_EQ(list.asTable()->get(Value(3)), Value(true));
  EXPECT_EQ(list.asTable()->get(Value("r")), Value(9));
  // The literal itself is well formed. The padding alone takes it past the limit, so the fallback
  // shows that length is counted with the spaces.
  env.app().languagePack().set("long", "{r=1," + std::string(kLiteralMaxLength, ' ') + "g=2, b=3}");
  EXPECT_EQ(rgb(toColor(Value("long"), Value())), "0,255,0");
  EXPECT_EQ(green.asTable()->size(), 3u);
}

TEST_F(Markup, RichTextsReplaceThePanelsChildrenAtItsSize) {
  auto pnl = engine::Panel::create();
  pnl->setContentSize({200, 100});
  // Two children are added so that the check for exactly one child later proves replacement and
  // not just adding.
  pnl->addChild(engine::Node::create());
  pnl->addChild(engine::Node::create());
  // With no size and a nil colour the element takes the defaults, 25 and black.
  const auto e1 = RET("one", std::nullopt, Value());
  EXPECT_EQ(e1.tag, 1);
  EXPECT_EQ(e1.color, engine::kBlack);
  EXPECT_EQ(e1.opacity, 255);
  EXPECT_EQ(e1.fontName, "assetsRes/xtzt.ttf");
  EXPECT_EQ(e1.fontSize, 25);
  const auto e2 = RET("two", 30, colorValue({9, 8, 7}));
  EXPECT_EQ(e2.color, (engine::Color3{9, 8, 7}));
  EXPECT_EQ(e2.fontSize, 30);

  const auto rt = createRichText(pnl, {e1, e2});
  ASSERT_TRUE(rt);
  ASSERT_EQ(pnl->children().size(), 1u);
  EXPECT_EQ(pnl->children()[0], rt);
  EXPECT_EQ(rt->anchorPoint(), (engine::Vec2{0, 1}));
  // The anchor is the top left corner, so placing it at a height of 100 makes the text cover the
  // 200 by 100 panel exactly.
  EXPECT_EQ(rt->position(), (engine::Vec2{0, 100}));
  EXPECT_EQ(rt->contentSize(), (engine::Size{200, 100}));
  EXPECT_FALSE(rt->isAutoSized());
  EXPECT_EQ(rt->elements(), (std::vector<engine::RichElementText>{e1, e2}));
  EXPECT_EQ(createRichText(nullptr, {e1}), nullptr);

  // The two values lie on either side of the limit: below 10 the view stops scrolling, from 10 on
  // it keeps its scrolling.
  for (const double n : {5.0, 10.0}) {
    auto sv = engine::ScrollView::create();
    sv->setContentSize({300, 100});
    // Bounce and an inner size differing from the view are set beforehand, so the checks can tell
    // settings that were changed from settings left alone.
    sv->setBounceEnabled(true);
    sv->setInnerContainerSize({300, 400});
    sv->addChild(engine::Node::create());
    const auto rt2 = createRichText2(sv, {e2}, n);
    ASSERT_EQ(sv->children().size(), 1u);
    EXPECT_EQ(sv->children()[0], rt2);
    EXPECT_EQ(rt2->anchorPoint(), (engine::Vec2{0, 0.2}));
    EXPECT_EQ(rt2->position(), (engine::Vec2{0, 95}));
    EXPECT_EQ(rt2->contentSize(), (engine::Size{300, 100}));
    EXPECT_EQ(rt2->elements().size(), 1u);
    if (n < 10) {
      // The inner size of 300 by 400 set above is overwritten here, and both bounce and touch are
      // turned off.
      EXPECT_EQ(sv->innerContainerSizeSetting(), (engine::Size{600, 220}));
      EXPECT_EQ(sv->innerContainerPosition(), (engine::Vec2{0, -85}));
      EXPECT_FALSE(sv->isBounceEnabled());
      EXPECT_FALSE(sv->isTouchEnabled());
    } else {
      // At 10 the inner size and bounce are still those set before the call.
      EXPECT_EQ(sv->innerContainerSizeSetting(), (engine::Size{300, 400}));
      EXPECT_TRUE(sv->isBounceEnabled());
      EXPECT_TRUE(sv->isTouchEnabled());
    }
  }
}

TEST_F(Markup, RichTextThroughTheTable) {
  const auto& ui = HelperTable::get();
  // Through the table an element travels as a plain table of fields, and createRichText has to
  // turn it back into an element.
  const Results e = ui->call("RET", {Value("hi"), Value(20), colorValue({1, 2, 3})});
  ASSERT_EQ(e.size(), 1u);
  const Table* t = e[0].asTable();
  ASSERT_TRUE(t);
  EXPECT_EQ(t->get(Value("tag")), Value(1));
  EXPECT_EQ(t->get(Value("text")), Value("hi"));
  EXPECT_EQ(t->get(Value("fontName")), Value("assetsRes/xtzt.ttf"));
  EXPECT_EQ(t->get(Value("fontSize")), Value(20));
  auto pnl = engine::Panel::create();
  const Results r = ui->call("createRichText", {Value(pnl), Value(Table::makeList({e[0]}))});
  ASSERT_EQ(r.size(), 1u);
  const auto rt = r[0].asObjectOf<engine::RichText>();
  ASSERT_TRUE(rt);
  ASSERT_EQ(rt->elements().size(), 1u);
  // The round trip must lose nothing, so the element read back equals the one RET makes directly
  // from the same values.
  EXPECT_EQ(rt->elements()[0], RET("hi", 20, colorValue({1, 2, 3})));
  EXPECT_THROW(ui->call("createRichText", {Value(pnl), Value(Table::makeList({Value(1)}))}), Error);
  // A tag outside the int range is a wrong element, not a cast past the range.
  for (double tag : {1e300, -1e300, std::nan("")}) {
    auto odd = Table::make();
    odd->set(Value("tag"), Value(tag));
    odd->set(Value("text"), Value("x"));
    EXPECT_THROW(ui->call("createRichText", {Value(pnl), Value(Table::makeList({Value(odd)}))}),
                 Error)
        << tag;
  }
  auto faint = Table::make();
  // The table has no tag and no text and is still accepted, so missing fields take defaults. An
  // opacity that is not a number becomes 255, unlike a tag, which is refused.
  faint->set(Value("opacity"), Value(std::nan("")));
  const Results f =
      ui->call("createRichText", {Value(pnl), Value(Table::makeList({Value(faint)}))});
  EXPECT_EQ(f[0].asObjectOf<engine::RichText>()->elements()[0].opacity, 255);
}

TEST_F(Markup, EditBoxAndItsHandler) {
  auto pnl = engine::Panel::create();
  pnl->setContentSize({300, 60});
  createEditBox(pnl, "hello", colorValue({10, 20, 30}), "type here", 22, 8, Value("ignored"));
  ASSERT_EQ(pnl->children().size(), 1u);
  const auto box = std::dynamic_pointer_cast<engine::EditBox>(pnl->children()[0]);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->name(), "editMes");
  EXPECT_EQ(box->contentSize(), (engine::Size{300, 60}));
  EXPECT_EQ(box->anchorPoint(), (engine::Vec2{0.5, 0.5}));
  // The anchor is the middle, so the position is half the panel's size, 300 / 2 and 60 / 2.
  EXPECT_EQ(box->position(), (engine::Vec2{150, 30}));
  EXPECT_EQ(box->background(), "assetsRes/res/beijing/beijing130.png");
  EXPECT_EQ(box->text(), "hello");
  EXPECT_EQ(box->fontName(), "assetsRes/xtzt.ttf");
  EXPECT_EQ(box->fontSize(), 22);
  EXPECT_EQ(box->fontColor(), (engine::Color3{10, 20, 30}));
  EXPECT_EQ(box->placeholder(), "type here");
  EXPECT_EQ(box->placeholderFontSize(), 22);
  EXPECT_EQ(box->maxLength(), 8);
  EXPECT_EQ(box->returnType(), engine::KeyboardReturnType::Done);

  // Typing changes nothing beyond the text; "return" filters it.
  box->typeText(
      "\x01"
      "abc");
  EXPECT_EQ(box->text(),
            "hello\x01"
            "ab");  // cut to 8 code points
  // Ending the edit by itself must leave the control character in place.
  box->endEditing();
  EXPECT_EQ(box->text(),
            "hello\x01"
            "ab");
  box->pressReturn();
  // Pressing return removes the \x01 and keeps the rest, so seven characters remain.
  EXPECT_EQ(box->text(), "helloab");

  auto plain = engine::Panel::create();
  createEditBox(plain, std::nullopt, Value(), std::nullopt, std::nullopt, std::nullopt, Value());
  const auto b2 = std::dynamic_pointer_cast<engine::EditBox>(plain->children().at(0));
  EXPECT_EQ(b2->text(), "");
  // A missing maximum length stays unset and does not turn into 0, which would read as a limit.
  EXPECT_FALSE(b2->maxLength());
  createEditBox(nullptr, "x", Value(), "y", 1, 1, Value());  // nothing to add to
}

// The markup helpers through `quorin ui`.
TEST(MarkupUi, CallsThroughTheTool) {
  // A line is one JSON call, and `want` holds only the parts of the reply to compare. An argument
  // such as "$t" names a node described under "nodes" in the call's own "env".
  struct Case {
    const char* line;
    const char* want;
  };
  const Case cases[] = {
      {R"({"fn": "formatStrForChat", "args": ["[ok] <i>", {"r": 255, "g": 0, "b": 16}],
           "env": {"files": ["assetsRes/res/friends/emotion/ok.png"]}})",
       R"({"returns": ["<div fontcolor=#FF0010><img src=assetsRes/res/friends/emotion/ok.png scale=1.0 /> &lt;i&gt;</div>"]})"},
      {R"({"fn": "formatRichText", "args": ["#HRed#nNormal"]})",
       R"({"returns": ["<div fontcolor=#FF3535>Red</div><div>Normal</div>"]})"},
      {R"({"fn": "txts2html", "args": [[{"text": "a", "color": "def"}]]})",
       R"({"returns": ["<div>a</div>"]})"},
      {R"({"fn": "getRichTxtWithLinkFormatStr", "args": ["{http://x}"]})",
       R"({"returns": ["<div><a id=123 fontcolor=#00ff00>http://x</a></div>"]})"},
      {R"({"fn": "stringToChar_", "args": ["ab"]})", R"({"returns": [["a", "b"], 2]})"},
      {R"({"fn": "setLinefeed", "args": ["abcd", 3]})", R"({"returns": ["abc\nd"]})"},
      {R"({"fn": "toColor", "args": ["c"], "env": {"lang": {"c": "{r=1,g=2,b=3}"}}})",
       R"({"returns": [{"r": 1, "g": 2, "b": 3}]})"},
      {R"({"fn": "isAutoCreateAccount"})", R"({"returns": [false]})"},
      {R"({"fn": "changeTextContent", "args": ["$t", "k"],
           "env": {"lang": {"k": "new"}, "nodes": {"t": {"kind": "text", "text": "old"}}}})",
       R"({"returns": []})"},
      {R"({"fn": "createRichText", "args": ["$p", [{"text": "x", "fontSize": 20}]],
           "env": {"nodes": {"p": {"kind": "panel", "width": 50, "height": 40, "children": 2}}}})",
       R"({"args_after": ["$p", [{"text": "x", "fontSize": 20}]]})"},
      {R"({"fn": "createEditBox", "args": ["$p", "hi", null, "ph", 20, 4],
           "env": {"nodes": {"p": {"kind": "panel", "width": 50, "height": 40}}}})",
       R"({"returns": []})"},
      {R"({"fn": "RET", "args": ["one"]})",
       R"({"returns": [{"tag": 1, "color": {"r": 0, "g": 0, "b": 0}, "opacity": 255,
           "text": "one", "fontName": "assetsRes/xtzt.ttf", "fontSize": 25}]})"},
      {R"({"fn": "createRichText2", "args": ["$s", [{"text": "x"}], 12],
           "env": {"nodes": {"s": {"kind": "scrollView", "width": 50, "height": 40}}}})",
       R"({"args_after": ["$s", [{"text": "x"}], 12]})"},
  };
  // Every helper of the two files has a call here.
  std::set<std::string> called;
  for (const Case& c : cases) called.insert(Json::parse(c.line)["fn"].get<std::string>());
  // A helper added to either header without a case above makes this loop fail.
  for (const HelperDef& d : HelperTable::get()->entries()) {
    if (d.header == "quorin/gameui/markup.hpp" || d.header == "quorin/gameui/rich_text.hpp") {
      EXPECT_TRUE(called.count(std::string(d.name))) << d.name << " has no call";
    }
  }
  for (const Case& c : cases) {
    Json out = tools::runUiCall(c.line);
    // Asserted because the reply is indexed by key next, and an error reply would only add
    // misleading mismatches.
    ASSERT_FALSE(out.contains("error")) << c.line << "\n" << out;
    const Json want = Json::parse(c.want);
    // Only the keys in `want` are compared. The two rich-text builders use this to check their
    // arguments after the call and leave their return values out.
    for (const auto& [key, value] : want.items())
      EXPECT_EQ(out[key], value) << c.line << " key " << key;
  }
  // These helpers return nothing useful to compare, so their effect is read from the nodes that
  // the reply lists after the call.
  Json t = tools::runUiCall(
      R"({"fn": "changeTextContent", "args": ["$t", "k"],
          "env": {"lang": {"k": "new"}, "nodes": {"t": {"kind": "text", "text": "old"}}}})");
  EXPECT_EQ(t["nodes"]["t"]["props"]["string"], "new") << t;
  Json p = tools::runUiCall(
      R"({"fn": "createEditBox", "args": ["$p", "hi", null, "ph", 20, 4],
          "env": {"nodes": {"p": {"kind": "panel", "width": 50, "height": 40}}}})");
  EXPECT_EQ(p["nodes"]["p"]["children"][0]["name"], "editMes") << p;
  Json sv = tools::runUiCall(
      R"({"fn": "createRichText2", "args": ["$s", [{"text": "x"}], 12],
          "env": {"nodes": {"s": {"kind": "scrollView", "width": 50, "height": 40}}}})");
  // Asserted because the next line reads the first child.
  ASSERT_EQ(sv["nodes"]["s"]["children"].size(), 1u) << sv;
  EXPECT_EQ(sv["nodes"]["s"]["children"][0]["kind"], "richText") << sv;
}

}  // namespace
}  // namespace quorin::gameui
