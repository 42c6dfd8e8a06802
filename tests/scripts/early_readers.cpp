/*
 * Reports the stages of a script's pipelines that may stop reading before their input ends,
 * provided some pipeline in the script turns pipefail on. A lexer walks the text once, gathering
 * words into stages and stages into pipelines, and calls itself for substitutions, whose pipelines
 * join the same list. The finished pipelines are then gone through twice, first for the option and
 * then, from the second stage on, against rules for each known command. The lexer's methods share
 * its position, line count and current word, so each must leave the position where its caller
 * expects it.
 */
#include "tests/scripts/early_readers.h"

#include <regex>

namespace {
struct Stage {
  // The line on which the stage's first word ends; 0 while the stage has no words.
  int line = 0;
  std::vector<std::string> words;
};
using Pipeline = std::vector<Stage>;

// Splits a script into pipelines and their stages' words, as far as pipes
// are concerned: quotes, escapes, comments, here-documents, and command
// substitutions, whose pipelines are pipelines of their own.
struct Lexer {
  // A reference, so the script must outlive the lexer.
  const std::string& text;
  size_t at = 0;
  int line = 1;
  // In the order they end, so a substitution's pipelines come before the one that contains it.
  std::vector<Pipeline> pipelines;
  std::vector<Pipeline> open{1};  // the innermost substitution last
  std::string word;
  // Tells an empty quoted word, which still counts as an argument, from no word at all.
  bool inWord = false;
  // Queued here because the bodies start only after the end of the current line.
  std::vector<std::pair<std::string, bool>> hereDocuments;  // terminator, tabs stripped

  char Next(size_t ahead = 1) const { return at + ahead < text.size() ? text[at + ahead] : '\0'; }

  void Append(char c) {
    word += c;
    inWord = true;
  }

  void EndWord() {
    if (!inWord) return;
    Pipeline& pipeline = open.back();
    // Stages are made when their first word arrives, so blank lines and repeated separators leave
    // the pipeline empty and EndPipeline drops it.
    if (pipeline.empty()) pipeline.emplace_back();
    if (pipeline.back().words.empty()) pipeline.back().line = line;
    pipeline.back().words.push_back(word);
    word.clear();
    inWord = false;
  }

  void EndPipeline() {
    EndWord();
    if (!open.back().empty()) pipelines.push_back(open.back());
    open.back().clear();
  }

  void NewStage() {
    EndWord();
    // A pipe with nothing before it still gets an empty first stage, which keeps the reader at
    // index 1 or later, where FindEarlyReaders looks.
    if (open.back().empty()) open.back().emplace_back();
    open.back().emplace_back();
  }

  // True right after a pipe, when a newline does not end the pipeline: the next stage may stand on
  // the following line.
  bool PipeOpen() const { return open.back().size() > 1 && open.back().back().words.empty(); }

  // A $( ), ( ), <( ) or ` ` at the character after its opening.
  void Substitution(char terminator) {
    // The inner code builds its words in the same members, so the outer word is put aside and
    // taken up again afterwards.
    const std::string outer = word;
    word.clear();
    inWord = false;
    open.emplace_back();
    Code(terminator);
    // The last inner pipeline has no separator of its own before the terminator.
    EndPipeline();
    open.pop_back();
    // The output is unknown, so a placeholder stands for it and the outer word goes on from there.
    word = outer + "$()";
    inWord = true;
  }

  void SkipHereDocuments() {
    for (const auto& [terminator, stripTabs] : hereDocuments) {
      while (at < text.size()) {
        // Without a final newline the rest of the text is the line, and the position then passes
        // the end, which stops both loops.
        const size_t end = std::min(text.find('\n', at), text.size());
        std::string body = text.substr(at, end - at);
        at = end + 1;
        ++line;
        // A line of nothing but tabs finds no other character and is erased whole.
        if (stripTabs) body.erase(0, body.find_first_not_of('\t'));
        if (body == terminator) break;
      }
    }
    hereDocuments.clear();
  }

  void HereDocument() {
    EndWord();
    at += 2;
    const bool stripTabs = at < text.size() && text[at] == '-';
    if (stripTabs) ++at;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    std::string terminator;
    while (at < text.size() && std::string(" \t\n;&|<>()").find(text[at]) == std::string::npos) {
      // Quotes and backslashes are dropped, so a terminator written 'EOF' matches the bare line
      // EOF.
      if (text[at] != '\'' && text[at] != '"' && text[at] != '\\') terminator += text[at];
      ++at;
    }
    hereDocuments.emplace_back(terminator, stripTabs);
  }

  void DoubleQuoted() {
    inWord = true;
    for (++at; at < text.size(); ++at) {
      const char c = text[at];
      // Leaves the position on the closing quote; Code steps past it.
      if (c == '"') return;
      if (c == '\n') ++line;
      if (c == '\\') {
        if (Next() == '\n') ++line;
        word += Next();
        ++at;
      } else if (c == '$' && Next() == '(') {
        at += 2;
        Substitution(')');
        // Substitution ends one past its terminator and the loop advances once more, so without
        // this step back a character would be skipped.
        --at;
      } else if (c == '`') {
        ++at;
        Substitution('`');
        --at;
      } else {
        word += c;
      }
    }
  }

  // Reads code up to the terminator (')' or '`'; '\0' for the whole text),
  // leaving `at` past it.
  void Code(char terminator) {
    while (at < text.size()) {
      const char c = text[at];
      if (c == terminator) {
        ++at;
        return;
      }
      switch (c) {
        case '\\':
          // An escaped newline joins two lines: it adds nothing to the word but still counts as a
          // line.
          if (Next() == '\n') ++line;
          else Append(Next());
          at += 2;
          continue;
        case '\'': {
          const size_t end = std::min(text.find('\'', at + 1), text.size());
          // Nothing is special inside single quotes except that newlines count, so that later
          // readers get the right line.
          for (size_t i = at + 1; i < end; ++i) line += text[i] == '\n';
          word += text.substr(at + 1, end - at - 1);
          inWord = true;
          at = end + 1;
          continue;
        }
        case '"':
          DoubleQuoted();
          break;
        case '#':
          if (inWord) {
            Append(c);
            break;
          }
          // Stops on the newline itself, so that its own case ends the pipeline and counts the
          // line.
          at = std::min(text.find('\n', at), text.size());
          continue;
        case ' ':
        case '\t':
          EndWord();
          break;
        case '\n':
          EndWord();
          ++at;
          ++line;
          // Runs once the position is at the start of the next line, where the first body begins.
          // PipeOpen is asked afterwards, so a pipeline can go on after the body.
          SkipHereDocuments();
          if (!PipeOpen()) EndPipeline();
          continue;
        case '|':
          if (Next() == '|') {
            EndPipeline();
            ++at;
          } else {
            NewStage();
            if (Next() == '&') ++at;
          }
          break;
        case '&':
          // In 2>&1 the word so far is "2>", so the & belongs to a redirection, as it does in &>.
          // Elsewhere & and && both end the pipeline.
          if (Next() == '>' || (!word.empty() && (word.back() == '>' || word.back() == '<'))) Append(c);
          else EndPipeline();
          if (Next() == '&') ++at;
          break;
        case ';':
          EndPipeline();
          break;
        case '(':
          ++at;
          // A subshell is read like a substitution: its pipelines stand alone and it leaves one
          // placeholder word in the outer stage.
          Substitution(')');
          continue;
        case ')':
          EndPipeline();  // a case pattern's
          break;
        case '`':
          ++at;
          Substitution('`');
          continue;
        case '<':
          if (Next() == '<' && Next(2) != '<') {
            HereDocument();
            continue;
          }
          Append(c);
          break;
        default:
          Append(c);
      }
      ++at;
    }
  }
};

bool SetsPipefail(const Stage& stage) {
  if (stage.words.empty() || stage.words[0] != "set") return false;
  // Starts at 2 because the name needs an option word before it: in "set -euo pipefail" word 1
  // holds the o and word 2 the name. "set +o pipefail" does not match.
  for (size_t i = 2; i < stage.words.size(); ++i)
    if (stage.words[i] == "pipefail" && stage.words[i - 1][0] == '-' && stage.words[i - 1].find('o') != std::string::npos)
      return true;
  return false;
}

bool GrepStopsEarly(const std::vector<std::string>& arguments) {
  static const char* const longOptions[] = {"--quiet", "--silent", "--max-count", "--files-with", "--files-without"};
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--") return false;
    if (argument.rfind("--", 0) == 0) {
      // Compared by prefix, so --max-count=1 and --files-with-matches match too.
      for (const char* option : longOptions)
        if (argument.rfind(option, 0) == 0) return true;
    } else if (argument.size() > 1 && argument[0] == '-') {
      for (size_t j = 1; j < argument.size(); ++j) {
        if (std::string("qlLm").find(argument[j]) != std::string::npos) return true;
        // These letters take a value, so the rest of the word is not options. In "-e m" the value
        // is the next word and is skipped, which keeps the pattern m from passing for -m.
        if (std::string("efABCdD").find(argument[j]) != std::string::npos) {
          if (j + 1 == argument.size()) ++i;  // its value is the next word
          break;
        }
      }
    }
  }
  return false;
}

bool SedQuits(const std::vector<std::string>& arguments) {
  // The q must follow the start, a separator, an address or a closing slash, and be followed by
  // the end, ; or }, with an exit code allowed between. "/x/{p;q}" matches; in "s/q/x/" a slash
  // follows the q, so it does not.
  static const std::regex quit(R"((^|[;{}\s0-9$/])[qQ][0-9]*\s*($|[;}]))");
  for (const std::string& argument : arguments)
    if (argument[0] != '-' && std::regex_search(argument, quit)) return true;
  return false;
}

bool StopsEarly(const std::string& command, const std::vector<std::string>& arguments) {
  if (command == "head" || command == "true" || command == ":" || command == "read" || command == "cmp") return true;
  if (command == "grep" || command == "egrep" || command == "fgrep" || command == "zgrep")
    return GrepStopsEarly(arguments);
  if (command == "sed") return SedQuits(arguments);
  static const std::regex exit(R"(\bexit\b)");
  if (command == "awk" || command == "gawk" || command == "mawk")
    for (const std::string& argument : arguments)
      if (std::regex_search(argument, exit)) return true;
  if (command == "dd")
    for (const std::string& argument : arguments)
      if (argument.rfind("count=", 0) == 0) return true;
  // A command without a rule here counts as reading all its input.
  return false;
}

// The stage's command and its arguments, past `!`, assignments and prefixes.
bool ReadsEarly(const Stage& stage) {
  static const std::regex assignment("[A-Za-z_][A-Za-z0-9_]*=.*");
  size_t first = 0;
  while (first < stage.words.size() &&
         (stage.words[first] == "!" || stage.words[first] == "command" || stage.words[first] == "exec" ||
          stage.words[first] == "time" || std::regex_match(stage.words[first], assignment)))
    ++first;
  if (first == stage.words.size()) return false;
  std::string command = stage.words[first];
  // Without a slash rfind gives npos, and npos + 1 is 0, so nothing is erased; /usr/bin/head
  // becomes head.
  command.erase(0, command.rfind('/') + 1);
  return StopsEarly(command, {stage.words.begin() + first + 1, stage.words.end()});
}
}  // namespace

std::vector<EarlyReader> FindEarlyReaders(const std::string& script) {
  Lexer lexer{script};
  lexer.Code('\0');
  // Closes the last pipeline when the script does not end in a newline.
  lexer.EndPipeline();
  bool pipefail = false;
  // The option counts for the whole script wherever it is set, even below the pipeline. Index 0
  // exists because EndPipeline stores no empty pipeline.
  for (const Pipeline& pipeline : lexer.pipelines)
    if (SetsPipefail(pipeline[0])) pipefail = true;
  std::vector<EarlyReader> found;
  if (!pipefail) return found;
  for (const Pipeline& pipeline : lexer.pipelines)
    for (size_t i = 1; i < pipeline.size(); ++i)
      if (ReadsEarly(pipeline[i])) {
        std::string command;
        // Joined by single spaces with the quotes already gone, so 'Model name' is reported as
        // Model name.
        for (const std::string& word : pipeline[i].words) command += (command.empty() ? "" : " ") + word;
        found.push_back({pipeline[i].line, command});
      }
  return found;
}
