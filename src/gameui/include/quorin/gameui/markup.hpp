#pragma once
// Chat and rich-text markup, splitting and wrapping of texts, and colours
// from the language pack: texts in, texts out. The widgets that show them
// are in rich_text.hpp.
//
// The markup the writers produce (attribute values unquoted, tags in lower
// case, nothing between two divisions):
//
//   <div>text</div>                       the reader's default colour
//   <div fontcolor=#RRGGBB>text</div>     a coloured division
//   <img src=PATH scale=1.0 />            an emoticon, inside a division
//   <a id=123 fontcolor=#00ff00>ADDR</a>  a link, inside a division
//   LF                                    a line break inside a division
//
// Texts come from other players (chat texts, run texts, link addresses), so
// the writers escape them before inserting their own tags: "&", "<" and ">"
// in a text are written "&amp;", "&lt;" and "&gt;", and the reader unescapes
// those three. No other character is escaped; every "<" of the markup opens
// one of the tags above. A colour is written only when it is made of ASCII
// letters, digits and "#" (the stated form is "#" and six hexadecimal
// digits); any other colour text gives the default.
//
// Emoticons: a name between square brackets, made of ASCII letters, digits,
// "_", "-" and bytes outside ASCII, becomes the image
// "assetsRes/res/friends/emotion/" + name + ".png" when that file exists.
// Only outermost bracket groups name emoticons, and then every occurrence of
// "[" + name + "]" is replaced.
//
//   formatStrForChat("hi [smile]", colorValue({255, 0, 16}));
//     // "<div fontcolor=#FF0010>hi <img src=assetsRes/res/friends/emotion/smile.png
//     //  scale=1.0 /></div>" when the picture exists
//   formatRichText("#HRed#nNormal");
//     // "<div fontcolor=#FF3535>Red</div><div>Normal</div>"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <quorin/engine/types.hpp>
#include <quorin/zero/value.hpp>

namespace quorin::gameui {

/// A text run of txts2html: its text and "def" (the reader's default
/// colour) or a colour text such as "#FF3535".
struct TextRun {
  std::string text;
  std::string color;
  friend bool operator==(const TextRun&, const TextRun&) = default;
};

/// The colour value {r, g, b} of a colour.
zero::Value colorValue(engine::Color3 c);

// ---- markup writers ------------------------------------------------------------

/// One division in `color` holding the text with its emoticons. `color` is a
/// colour value (a table with r, g and b, each written as two upper-case
/// hexadecimal digits), a colour text beginning with "#", or anything else
/// ("#2C2C2C"). A missing text counts as empty.
std::string formatStrForChat(const std::optional<std::string>& str, const zero::Value& color);
/// One division per run, in order, each with its emoticons; a run coloured
/// "def" (or with no usable colour) is a default division. An empty list
/// gives the empty text.
std::string txts2html(const std::vector<TextRun>& arr);
/// The colour codes ("#" and a letter), line breaks (CR, LF and the two
/// characters "\n") of a text read into runs for txts2html.
std::string formatRichText(std::string_view str);
/// One default division in which every address between outermost braces
/// that holds "http" has become a link.
std::string getRichTxtWithLinkFormatStr(std::string_view str);

/// The colour of a colour-code letter ("def" for n), or nullopt when the
/// letter is no code.
std::optional<std::string_view> colorOfCode(char letter);

// ---- texts --------------------------------------------------------------------

/// The characters of a text and its length in bytes.
struct CharSplit {
  std::vector<std::string> chars;
  std::size_t length = 0;
};
/// Splits by the lead byte: 1 to 127 one byte, 192 to 223 two, 224 to 239
/// three, 240 to 247 four, any other byte one; the text's end may cut the
/// last character short.
CharSplit stringToChar_(std::string_view str);
/// The text in lines of at most `nLineWidth` width units joined by LF: a
/// byte above 128 starts a character of 3 bytes and width 3, any other byte
/// is one of width 1. A character wider than the width (a width below 3)
/// stands alone on its line, so every character comes back.
std::string setLinefeed(std::string_view strText, double nLineWidth);
/// The colour value of the language pack's entry `key`, read as a data-only
/// table literal (readLiteralTable of literal.hpp: nothing is evaluated). A
/// key that is not a text, that the pack lacks, or whose entry is no table
/// literal gives `user_default` when given, else green (0, 255, 0).
zero::Value toColor(const zero::Value& key, const zero::Value& user_default);
/// Always false.
bool isAutoCreateAccount();

}  // namespace quorin::gameui
