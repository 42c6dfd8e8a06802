/*
 * Turns the summaries of the replayed frames into the HTML of the report page and the JSON of its
 * comparisons. ReportPage counts the differing frames, adds a card for each frame and embeds the
 * style and script. ReferenceText and AgainstText word a comparison for both the cards and the
 * JSON, so the two agree. Text from outside goes through Html on its way into markup and through
 * JsonString on its way into script data. The functions return strings and write no file.
 */
#include "replay/report/report_page.h"

#include <cstdio>

#include "interface/version.h"
#include "replay/inputs/gbi_names.h"

// A const array at namespace scope has internal linkage by default, so extern is needed to share
// these. They are appended as C strings and must end in a null character.
extern const char ReportStyle[];
extern const char ReportScript[];

namespace {
// Fit for element text and double-quoted attributes; a single quote stays as it is, so attributes
// must not be single-quoted. One pass over the input keeps the ampersand of an added entity from
// being escaped again.
std::string Html(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

std::string Percent(double share) {
  char text[32];
  // share is a fraction. Below 0.01% two more decimals are kept, so that one pixel of 76800 reads
  // 0.0013% and not 0.00%.
  std::snprintf(text, sizeof text, share > 0 && share < 0.0001 ? "%.4f%%" : "%.2f%%", 100 * share);
  return text;
}

bool Differs(const FrameSummary& frame) {
  // A reference that cannot be read counts as a difference. Against the other build only pixels
  // count: walks that differ do not mark the frame.
  return (frame.compared && (!frame.expect.read || frame.expect.differing > 0)) ||
         (frame.againstCompared && frame.against.differing > 0);
}

std::string DifferenceText(size_t differing, double share, int worstChannel) {
  return std::to_string(differing) + " pixels differ (" + Percent(share) + "), worst channel by " +
         std::to_string(worstChannel);
}

// How the frame compares with the other build's, in words.
std::string AgainstText(const AgainstSummary& against) {
  std::string walks = against.walks;
  while (walks.find("\n  ") != std::string::npos) walks.replace(walks.find("\n  "), 3, "; ");
  // Drops the two-space indent at the front and the newline at the end; the loop above has joined
  // the inner lines. "  a\n  b\n" becomes "  a; b\n" and then "a; b".
  if (!walks.empty()) walks = (walks.substr(2, walks.size() - 3));
  // With no difference to tell, walks holds the reason the walks were not compared, if there is
  // one.
  if (walks.empty()) walks = against.walksUncompared;
  if (!against.differing) {
    // "yet" introduces walks that differ although the pictures match; a plain semicolon introduces
    // the reason they were not compared.
    return "the other build draws the same" + (walks.empty() ? "" : (against.walks.empty() ? "; " : ", yet ") + walks);
  }
  std::string text = "the other build's: " + DifferenceText(against.differing, against.share, against.worstChannel);
  if (against.parted) {
    text += "; they part at draw " + std::to_string(against.draw.number) +
            (against.draw.command ? " (command " + std::to_string(against.draw.command) + ")" : std::string());
  }
  return text + (walks.empty() ? "" : "; " + walks);
}

// What --expect found, in words.
std::string ReferenceText(const ReferenceSummary& expect) {
  // An unreadable reference is ruled out first, then one of another size, so pixel counts are
  // worded only for pictures that could be compared.
  if (!expect.read) return "its reference picture cannot be read";
  if (expect.sizesDiffer) return "its reference picture is of another size";
  if (!expect.differing) return "matches its reference";
  return DifferenceText(expect.differing, expect.share, expect.worstChannel);
}

std::string FrameCard(const FrameSummary& frame) {
  const std::string number = std::to_string(frame.number);
  // The fixed width and height let the browser keep room for a thumbnail before it is lazily
  // loaded, so the cards do not jump.
  std::string card = "<li class=\"card" + std::string(Differs(frame) ? " differs" : "") +
                     "\"><a href=\"#frame-" + number + "\" data-file=\"" + Html(frame.data) + "\"><img src=\"" +
                     Html(frame.thumbnail) + "\" width=\"160\" height=\"120\" loading=\"lazy\" alt=\"Frame " + number +
                     "\"> <span class=\"name\">Frame " + number + "</span> <span class=\"facts\">" +
                     std::to_string(frame.commands) + " commands, " + std::to_string(frame.draws) + " draws";
  if (frame.warnings) card += ", " + std::to_string(frame.warnings) + (frame.warnings == 1 ? " warning" : " warnings");
  card += "</span>";
  if (frame.compared) card += " <span class=\"compared\">" + Html(ReferenceText(frame.expect)) + "</span>";
  if (frame.againstCompared) card += " <span class=\"compared\">Against " + Html(AgainstText(frame.against)) + "</span>";
  return card + "</a></li>\n";
}

// The geometry-mode bits by name, for the script to name a state's mode.
std::string GeometryModeBitsJson() {
  std::string text = "[";
  for (const GbiName& bit : GeometryModeNames()) {
    // A size above 1 means that an entry already follows the opening bracket, so a comma is due.
    // The result is an array of name and value pairs.
    text += (text.size() > 1 ? ", [" : "[") + JsonString(std::string(bit.name)) + ", " + std::to_string(bit.value) + "]";
  }
  return text + "]";
}
}  // namespace

std::string JsonString(const std::string& text) {
  std::string json = "\"";
  for (size_t i = 0; i < text.size(); ++i) {
    // As unsigned, the bytes of UTF-8 text are above 0x1f and pass unchanged; a signed char could
    // make them negative and send them to the control-character branch.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      json += '\\';
      json += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      json += escape;
    } else if (c == '/' && i > 0 && text[i - 1] == '<') {
      // JSON allows an escaped slash. Breaking up "</" keeps a string that holds a closing script
      // tag from ending the script element it stands in.
      json += "\\/";
    } else {
      json += static_cast<char>(c);
    }
  }
  return json + "\"";
}

std::string ReferenceJson(const ReferenceSummary& expect) {
  char share[32];
  // Nine significant digits keep small shares: 1 of 76800 gives 1.30208333e-05, where
  // std::to_string would leave 0.000013.
  std::snprintf(share, sizeof share, "%.9g", expect.share);
  std::string writers;
  for (const auto& [draw, pixels] : expect.writers) {
    // The inner parentheses build a std::string first; without them two character pointers would
    // be added, which does not compile.
    writers += (writers.empty() ? "" : ", ") + ("{\"draw\": " + std::to_string(draw.number)) + ", \"pixels\": " +
               std::to_string(pixels) + "}";
  }
  return std::string("{\"read\": ") + (expect.read ? "true" : "false") +
         ", \"sizesDiffer\": " + (expect.sizesDiffer ? "true" : "false") +
         ", \"differing\": " + std::to_string(expect.differing) + ", \"share\": " + share +
         ", \"worstChannel\": " + std::to_string(expect.worstChannel) + ", \"reference\": " +
         JsonString(expect.reference) + ", \"heatMap\": " + JsonString(expect.heatMap) + ", \"text\": " +
         JsonString(ReferenceText(expect)) + ", \"writers\": [" + writers + "]}";
}

std::string AgainstJson(const AgainstSummary& against) {
  char share[32];
  std::snprintf(share, sizeof share, "%.9g", against.share);
  std::string json = "{\"differing\": " + std::to_string(against.differing) + ", \"share\": " + share +
                     ", \"worstChannel\": " + std::to_string(against.worstChannel) + ", \"theirs\": " +
                     JsonString(against.theirs) + ", \"heatMap\": " + JsonString(against.heatMap) +
                     ", \"text\": " + JsonString(AgainstText(against)) + ", \"parting\": ";
  // A null parting tells the reader of the JSON that there is no draw to show. Otherwise its
  // pictures are those at the parting draw, while the outer ones belong to the frame's end.
  if (!against.parted) return json + "null}";
  return json + "{\"draw\": " + std::to_string(against.draw.number) + ", \"theirsMissing\": " +
         (against.theirsMissing ? "true" : "false") + ", \"ours\": " + JsonString(against.oursThere) +
         ", \"theirs\": " + JsonString(against.theirsThere) + ", \"heatMap\": " + JsonString(against.heatMapThere) +
         ", \"ourState\": " + JsonString(against.ourState) + ", \"theirState\": " + JsonString(against.theirState) +
         "}}";
}

std::string ReportPage(const PageSummary& page) {
  size_t differing = 0;
  bool compared = false;
  for (const FrameSummary& frame : page.frames) {
    // One compared frame is enough to show the sentence on differences and the checkbox that
    // filters the cards.
    compared = compared || frame.compared || frame.againstCompared;
    if (Differs(frame)) ++differing;
  }
  // VEXTO_VERSION has to be a string literal, as it is joined to its neighbours at compile time.
  std::string summary = std::to_string(page.frames.size()) + (page.frames.size() == 1 ? " frame" : " frames") +
                        " of " + Html(page.input) + ", replayed by vexto-replay " VEXTO_VERSION ".";
  if (compared) {
    summary += " " + std::to_string(differing) + " of " + std::to_string(page.frames.size()) +
               (differing == 1 ? " differs from " : " differ from ") +
               (page.against.empty() ? std::string("their reference pictures") : "the frames of " + Html(page.against)) +
               " by more than " + page.tolerance + " in a colour channel.";
  }
  // IsReportPage in report_folder.cpp knows an earlier page by its doctype at the very start and
  // by the generator mark or title within the first 4096 bytes. If these change, a later run
  // refuses the folder. summary goes in as it is, because its input and build names were escaped
  // above.
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta name=\"generator\" content=\"vexto-replay\">\n"
      "<title>" + Html(page.title) + ": replay report</title>\n<style>\n" + ReportStyle + "</style>\n</head>\n<body>\n"
      "<header><h1>" + Html(page.title) + "</h1><p id=\"summary\">" + summary + "</p></header>\n"
      "<main>\n<section id=\"overview\" aria-labelledby=\"overview-title\">\n"
      "<h2 id=\"overview-title\">Frames</h2>\n" +
      (compared ? "<p><label><input type=\"checkbox\" id=\"only-differing\"> Only the frames that differ</label></p>\n"
                : std::string()) +
      "<ol class=\"cards\">\n";
  for (const FrameSummary& frame : page.frames) html += FrameCard(frame);
  // geometryModeBits is set ahead of ReportScript, so the script can read it as soon as it runs.
  html +=
      "</ol>\n</section>\n<section id=\"frame\" hidden aria-labelledby=\"frame-title\"></section>\n</main>\n"
      "<script>\nvar geometryModeBits = " + GeometryModeBitsJson() + ";\n" + ReportScript + "</script>\n</body>\n</html>\n";
  return html;
}
