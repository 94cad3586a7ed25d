/*
 * Runs a site page's command script against a server answer. RunCommandsOnAnswer first turns the
 * answer into a working page: tabs, line ends and byte 160 become blanks, entities are decoded and
 * runs of blanks collapse. It then runs the commands two lines at a time, a command and its
 * argument. Each command narrows page_, reads a form into names and values, or stores found text
 * in a custom slot. Check reads the answer again, keeps it in lastCheckedAnswer for RELOADHTML,
 * and judges the page by its success text.
 */
#include "engine/ScriptInterpreter.h"

#include "core/text/CodePage.h"
#include "core/text/FormExtract.h"
#include "engine/TemplateVariables.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace quillon {

namespace {

// The version search looks at this much of the text after each occurrence.
constexpr std::size_t kVersionValueLimit = 256;

// Lower-cases ASCII letters only; every other byte, including bytes above 127, compares as it is.
char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }
bool SameFolded(char a, char b) { return Fold(a) == Fold(b); }

// First occurrence of needle at or after `from`, ignoring ASCII case; an
// empty needle never occurs.
std::size_t FindFolded(std::string_view hay, std::string_view needle, std::size_t from = 0) {
    // from is checked first so that hay.size() - from cannot wrap; for example hay "abc", from 3
    // and needle "c" gives 1 > 0, so npos.
    if (needle.empty() || from > hay.size() || needle.size() > hay.size() - from)
        return std::string_view::npos;
    auto it = std::search(hay.begin() + static_cast<std::ptrdiff_t>(from), hay.end(), needle.begin(),
                          needle.end(), SameFolded);
    return it == hay.end() ? std::string_view::npos : static_cast<std::size_t>(it - hay.begin());
}

// Last occurrence, found with find_end and ignoring ASCII case; an empty needle or one longer than
// hay gives npos.
std::size_t RFindFolded(std::string_view hay, std::string_view needle) {
    if (needle.empty() || needle.size() > hay.size()) return std::string_view::npos;
    auto it = std::find_end(hay.begin(), hay.end(), needle.begin(), needle.end(), SameFolded);
    return it == hay.end() ? std::string_view::npos : static_cast<std::size_t>(it - hay.begin());
}

// Only the space character collapses, so tabs stay and a single leading blank is kept.
std::string CollapseBlanks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out += c;
    }
    return out;
}

bool HasDigit(std::string_view word) {
    return std::any_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Splits on spaces only and drops empty words; the views point into text, which must outlive the
// result.
std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        std::size_t start = i;
        while (i < text.size() && text[i] != ' ') ++i;
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

// Gives nullopt for an empty path, a path that is not a regular file, an unknown size, a failed
// open or a read error. It reads at most kMaxAnswerBytes and cuts to gcount, so a file that shrank
// after the size check gives fewer bytes.
std::optional<std::string> ReadAnswer(const std::filesystem::path& file) {
    std::error_code ec;
    if (file.empty() || !std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text(
        static_cast<std::size_t>(std::min<std::uintmax_t>(size, ScriptInterpreter::kMaxAnswerBytes)), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad()) return std::nullopt;
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

// Strips blanks and tabs at both ends, and a CR only at the end.
std::string Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return std::string(text);
}

// Positions inside tags (from '<' to the next '>') and, for every position,
// the next '>' at or after it: lets the visible-text match skip a tag at once.
struct TagMap {
    // True from a '<' through the next '>', both included; a '>' with no '<' before it is outside,
    // and a second '<' inside a tag changes nothing.
    std::vector<bool> inTag;
    // One entry longer than the page, with npos at the end: entry i is the first '>' at or after
    // i.
    std::vector<std::size_t> nextClose;

    // For example, page "a<b>c" gives inTag F,T,T,T,F and nextClose 3,3,3,3,npos,npos.
    explicit TagMap(std::string_view page) : inTag(page.size(), false), nextClose(page.size() + 1) {
        bool open = false;
        for (std::size_t i = 0; i < page.size(); ++i) {
            if (page[i] == '<') open = true;
            inTag[i] = open;
            if (page[i] == '>') open = false;
        }
        nextClose[page.size()] = std::string_view::npos;
        for (std::size_t i = page.size(); i-- > 0;) nextClose[i] = page[i] == '>' ? i : nextClose[i + 1];
    }
};

// Matches text ignoring case, jumping over whole tags and, after a matched blank, over further
// page blanks or CRs. It returns the position just after the last matched character, not after any
// tag it skipped. For example, page "Sign <b>in</b>" and text "Sign in" match from 0, and end is
// 10, the '<' of "</b>". It gives nullopt when the page runs out or a tag never closes.
std::optional<std::size_t> MatchVisible(std::string_view page, const TagMap& tags, std::size_t start,
                                        std::string_view text) {
    std::size_t p = start;
    std::size_t j = 0;
    std::size_t end = start;
    bool afterBlank = false; // the last matched character was a blank
    while (j < text.size()) {
        if (p >= page.size()) return std::nullopt;
        const char c = page[p];
        if (c == '<') {
            const std::size_t close = tags.nextClose[p];
            if (close == std::string_view::npos) return std::nullopt;
            p = close + 1;
            continue;
        }
        if (afterBlank && (c == ' ' || c == '\r')) {
            ++p;
            continue;
        }
        if (!SameFolded(c, text[j])) return std::nullopt;
        ++p;
        ++j;
        end = p;
        afterBlank = c == ' ';
    }
    return end;
}

// Needs a non-empty text and s inside the page; a match never begins inside a tag.
bool CanStart(std::string_view page, const TagMap& tags, std::size_t s, std::string_view text) {
    return !tags.inTag[s] && SameFolded(page[s], text[0]);
}

} // namespace

// --- Text rules ------------------------------------------------------------------

std::string ValueAfter(std::string_view page, std::size_t from, std::size_t maxLength) {
    // A value quoted with ' or " runs to the same closing quote within maxLength bytes after the
    // quote, or to that limit when there is none. An unquoted value stops at the first '<', '>',
    // '"' or '\''. For example, from at the '"' of value="1.2" gives 1.2.
    if (from >= page.size()) return {};
    std::string_view rest = page.substr(from);
    const char first = rest.front();
    if (first == '"' || first == '\'') {
        rest = rest.substr(1, maxLength);
        return std::string(rest.substr(0, rest.find(first)));
    }
    rest = rest.substr(0, maxLength);
    return std::string(rest.substr(0, rest.find_first_of("<>\"'")));
}

std::string CleanValue(std::string_view value) {
    // Each cut can only shorten the value, so it ends at the earliest of these characters.
    for (char cut : {'&', ')', '[', ']'}) {
        const std::size_t at = value.find(cut);
        if (at != std::string_view::npos) value = value.substr(0, at);
    }
    // Keeps only the first word: " 2.5 beta&x" becomes " 2.5 beta", then " 2.5", and after
    // trimming "2.5".
    const std::size_t word = value.find_first_not_of(' ');
    if (word != std::string_view::npos) {
        const std::size_t blank = value.find(' ', word);
        if (blank != std::string_view::npos) value = value.substr(0, blank);
    }
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
    return std::string(value);
}

// Tries every start position, forward or from the end, and gives the first that matches visibly;
// from the end, that is the match with the last start. start and end are positions in page, which
// the caller must keep.
std::optional<SmartMatch> SmartFind(std::string_view page, std::string_view text, bool fromEnd) {
    if (text.empty() || page.empty()) return std::nullopt;
    const TagMap tags(page);
    if (!fromEnd) {
        for (std::size_t s = 0; s < page.size(); ++s)
            if (CanStart(page, tags, s, text))
                if (auto end = MatchVisible(page, tags, s, text)) return SmartMatch{s, *end};
    } else {
        for (std::size_t s = page.size(); s-- > 0;)
            if (CanStart(page, tags, s, text))
                if (auto end = MatchVisible(page, tags, s, text)) return SmartMatch{s, *end};
    }
    return std::nullopt;
}

// Replaces each visible match, which may span tags and extra blanks, with the plain text and drops
// a tag right after it; all other bytes are copied. For example, "Sign <b>in</b> now" with "Sign
// in" gives "Sign in now". An unclosed tag after a match drops the rest of the page.
std::string Unsmart(std::string_view page, std::string_view text) {
    if (text.empty()) return std::string(page);
    const TagMap tags(page);
    std::string out;
    out.reserve(page.size());
    std::size_t s = 0;
    while (s < page.size()) {
        if (CanStart(page, tags, s, text)) {
            if (auto end = MatchVisible(page, tags, s, text)) {
                out += text;
                std::size_t p = *end;
                if (p < page.size() && page[p] == '<') {
                    const std::size_t close = tags.nextClose[p];
                    p = close == std::string_view::npos ? page.size() : close + 1;
                }
                s = p;
                continue;
            }
        }
        out += page[s++];
    }
    return out;
}

// Walks the occurrences of text from left to right, taking up to 256 bytes of the value after
// each. It passes over an occurrence whose first word contains "pro" or "elite", holds both "lite"
// and "deluxe", or holds "os/2" when os2Edition is set. Otherwise it collects the leading words
// that hold a digit, Build, Beta or Alpha. For example, "3.1 Build 7 for Windows" gives "3.1 Build
// 7 " with a trailing blank. An empty text returns nullopt at once, because FindFolded never finds
// it.
std::optional<VersionFind> FindVersion(std::string_view page, std::string_view text, bool os2Edition) {
    std::size_t from = 0;
    // The next search starts text.size() - 1 bytes after the occurrence, and never less than 1;
    // for "Version " that is at + 7.
    const std::size_t step = std::max<std::size_t>(1, text.size() > 0 ? text.size() - 1 : 1);
    for (;;) {
        const std::size_t at = FindFolded(page, text, from);
        if (at == std::string_view::npos) return std::nullopt;
        const std::string value = ValueAfter(page, at + text.size(), kVersionValueLimit);
        const auto words = Words(value);
        bool otherEdition = false;
        if (!words.empty()) {
            const std::string_view w = words.front();
            otherEdition = ContainsNoCase(w, "pro") || ContainsNoCase(w, "elite") ||
                           (ContainsNoCase(w, "lite") && ContainsNoCase(w, "deluxe")) ||
                           (os2Edition && ContainsNoCase(w, "os/2"));
        }
        if (!otherEdition) {
            std::string version;
            for (std::string_view w : words) {
                if (!HasDigit(w) && !ContainsNoCase(w, "Build") && !ContainsNoCase(w, "Beta") &&
                    !ContainsNoCase(w, "Alpha"))
                    break;
                version.append(w);
                version += ' ';
            }
            if (!version.empty()) return VersionFind{at, version};
        }
        from = at + step;
    }
}

// Mapping line ends to blanks before decoding and collapsing means a line break and any indent
// around it end up as one blank.
std::string ScriptInterpreter::MakeWorkingPage(std::string_view answer) {
    std::string text;
    text.reserve(answer.size() + 1);
    for (char c : answer) {
        if (c == '\t' || c == '\r' || c == '\n' || static_cast<unsigned char>(c) == 160)
            text += ' ';
        else
            text += c;
    }
    // Every line is followed by one blank, the last one too.
    if (!answer.empty() && answer.back() != '\n' && answer.back() != '\r') text += ' ';
    return CollapseBlanks(DecodeEntities(text));
}

// Drops LF and turns CR into a blank, so CR LF lines join with one blank and bare LF lines join
// with none; tabs are kept.
std::string ScriptInterpreter::JoinAnswer(std::string_view answer) {
    std::string text;
    text.reserve(answer.size());
    for (char c : answer) {
        if (c == '\n') continue;
        text += c == '\r' ? ' ' : c;
    }
    return CollapseBlanks(text);
}

// --- Interpreter ---------------------------------------------------------------

void ScriptInterpreter::Reset() {
    // Clears the form read, the login and password to store, and the last checked answer as well,
    // so none of them reaches the next use.
    names.clear();
    values.clear();
    formAction.clear();
    formMethod.clear();
    formFound = false;
    loginToStore.reset();
    passwordToStore.reset();
    lastCheckedAnswer.clear();
    page_.clear();
}

void ScriptInterpreter::Log(const std::string& text) const {
    if (log_) log_(text);
}

// Text without '|' comes back unchanged; anything else is expanded through the variable context
// and converted back from wide text.
std::string ScriptInterpreter::Substitute(std::string_view text) {
    if (text.find('|') == std::string_view::npos) return std::string(text);
    return FromWide(SubstituteBytes(text, ctx_));
}

// Gives nullopt when the context has no sites; only an EMail page gets its subject substituted
// here.
std::optional<ScriptPage> ScriptInterpreter::ReadPage(int page) {
    if (!ctx_.sites) return std::nullopt;
    std::optional<ScriptPage> read = ReadScriptPage(*ctx_.sites, ctx_.siteIndex, page);
    if (read && read->action == PageAction::EMail) read->subject = Substitute(read->subject);
    return read;
}

// Starts names and values from the page's own fields and forgets any form found before; the login,
// password and last checked answer are kept.
void ScriptInterpreter::BeginPage(const ScriptPage& page) {
    names = page.names;
    values = page.values;
    formAction.clear();
    formMethod.clear();
    formFound = false;
}

// The last blank-separated word must be |CustomN| with N from 1 to kClearedSlots, and text gets
// what comes before that blank. For example, "Version: |Custom2|" gives "Version:" and slot 2. An
// argument without a blank gives empty text; on false, slot is left untouched.
bool ScriptInterpreter::SplitSlot(const std::string& argument, std::string& text, int& slot) const {
    const std::size_t blank = argument.rfind(' ');
    const std::string word = blank == std::string::npos ? argument : argument.substr(blank + 1);
    text = blank == std::string::npos ? std::string() : argument.substr(0, blank);
    for (int n = 1; n <= VariableContext::kClearedSlots; ++n) {
        if (word == "|Custom" + std::to_string(n) + "|") {
            slot = n;
            return true;
        }
    }
    return false;
}

void ScriptInterpreter::StoreSlot(int slot, std::string_view value) {
    // Nothing is stored when the context has no slot of that number.
    if (std::u16string* target = ctx_.Slot(slot)) *target = ToWide(value);
}

CommandsOutcome ScriptInterpreter::RunCommands(const Lines& commands,
                                               const std::filesystem::path& answerFile) {
    // An unreadable answer is a Fault before any command runs.
    std::optional<std::string> answer = ReadAnswer(answerFile);
    if (!answer) {
        Log("Cannot read the answer " + answerFile.string() + " for the page commands");
        return CommandsOutcome::Fault;
    }
    return RunCommandsOnAnswer(commands, *answer);
}

CommandsOutcome ScriptInterpreter::RunCommandsOnAnswer(const Lines& commands, std::string_view answer) {
    // The same limit as ReadAnswer, so a file answer and an in-memory answer are cut alike.
    if (answer.size() > kMaxAnswerBytes) answer = answer.substr(0, kMaxAnswerBytes);
    page_ = MakeWorkingPage(answer);
    CommandsOutcome outcome = CommandsOutcome::Succeeded;
    // A trailing unpaired line is ignored. A failing command makes the outcome Failed, but the
    // rest still run. An exception stops at once with Fault, leaving page_ and the slots as the
    // earlier commands left them.
    for (std::size_t i = 0; i + 1 < commands.size(); i += 2) {
        try {
            if (!RunCommand(commands[i], commands[i + 1])) outcome = CommandsOutcome::Failed;
        } catch (const std::exception& e) {
            Log("Page command " + Trimmed(commands[i]) + " cannot run: " + e.what());
            return CommandsOutcome::Fault;
        }
    }
    return outcome;
}

bool ScriptInterpreter::RunCommand(const std::string& commandLine, const std::string& argument) {
    // The command matches regardless of case and surrounding blanks; the argument is used as it
    // stands.
    const std::string command = UpperCase(Trimmed(commandLine));
    bool ok = true;

    // Keeps the page from the first occurrence on, with the occurrence itself included.
    if (command == "FINDTEXT") {
        const std::size_t at = FindFolded(page_, Substitute(argument));
        ok = at != std::string::npos;
        if (ok) page_.erase(0, at);
    } else if (command == "FINDTEXTBEFORE") {
        // Cuts at the last occurrence, dropping it and everything after it.
        const std::size_t at = RFindFolded(page_, Substitute(argument));
        ok = at != std::string::npos;
        if (ok) page_.resize(at);
    } else if (command == "FINDTEXTCUTBEFORE") {
        const std::size_t at = FindFolded(page_, Substitute(argument));
        ok = at != std::string::npos;
        if (ok) page_.resize(at);
    } else if (command == "SMARTFINDTEXT") {
        // Searches an entity-decoded copy. On success page_ becomes that decoded text starting
        // after the match; on failure page_ stays as it was.
        const std::string decoded = DecodeEntities(page_);
        auto match = SmartFind(decoded, Substitute(argument), false);
        ok = match.has_value();
        if (ok) page_ = decoded.substr(match->end);
    } else if (command == "SMARTFINDTEXTBEFORE") {
        const std::string decoded = DecodeEntities(page_);
        auto match = SmartFind(decoded, Substitute(argument), true);
        ok = match.has_value();
        if (ok) page_ = decoded.substr(0, match->start);
    } else if (command == "UNSMART") {
        page_ = Unsmart(page_, Substitute(argument));
    } else if (command == "FINDFORM") {
        ok = FindFormCommand(argument);
    } else if (command == "EXTRACT") {
        ok = ExtractCommand(argument);
    } else if (command == "EXTRACTTEXT" || command == "EXTRACTTEXTBEFORE" || command == "CLEANEXTRACTTEXT" ||
               command == "CLEANEXTRACTTEXTBEFORE") {
        ok = ExtractTextCommand(command, argument);
    } else if (command == "FINDVERSION" || command == "FINDVERSIONCUTBEFORE") {
        ok = FindVersionCommand(command, argument);
    } else if (command == "EXTRACTVERSION") {
        ok = ExtractVersionCommand(argument);
    } else if (command == "RELOADHTML") {
        // page_ becomes the answer joined by the last Check, in JoinAnswer's form rather than
        // MakeWorkingPage's.
        ok = !lastCheckedAnswer.empty();
        if (ok) page_ = lastCheckedAnswer;
    } else if (command == "REMOVEAMPS") {
        ok = !page_.empty();
        if (ok) page_ = DecodeEntitiesNbsp(page_);
    } else if (command == "ADDASLOGIN") {
        loginToStore = Substitute(argument);
    } else if (command == "ADDASPASSWORD") {
        passwordToStore = Substitute(argument);
    } else {
        // An unknown command counts as success, so it never fails the page.
        Log("Unknown page command " + command + " ignored");
        return true;
    }
    // The failure is logged with the argument as written, before substitution.
    if (!ok) Log("Page command " + command + " " + argument + " failed");
    return ok;
}

bool ScriptInterpreter::FindFormCommand(const std::string& argument) {
    // An argument that is not a whole number throws, which turns the whole command list into a
    // Fault. A form with no fields clears names and values but leaves formAction, formMethod and
    // formFound unchanged.
    auto number = ParsePageNumber(argument);
    if (!number) throw std::invalid_argument("the form number is not a whole number");
    Lines foundNames, foundValues;
    const FormInfo info = ExtractForm(page_, foundNames, foundValues, *number);
    if (foundNames.empty()) {
        names.clear();
        values.clear();
        return false;
    }
    names = std::move(foundNames);
    values = std::move(foundValues);
    formAction = info.action;
    formMethod = info.method;
    formFound = true;
    return true;
}

bool ScriptInterpreter::ExtractCommand(const std::string& argument) {
    std::string field;
    int slot = 0;
    // Fails only when the argument ends without a slot word.
    if (!SplitSlot(argument, field, slot)) return false;
    // The last field of that name; none stores an empty value.
    std::string value;
    // Only pairs present in both lists count; the scan runs from the end, and the names match
    // ignoring case.
    const std::size_t n = std::min(names.size(), values.size());
    for (std::size_t i = n; i-- > 0;)
        if (SameTextNoCase(names[i], field)) {
            value = values[i];
            break;
        }
    StoreSlot(slot, value);
    return true;
}

bool ScriptInterpreter::ExtractTextCommand(const std::string& command, const std::string& argument) {
    std::string text;
    int slot = 0;
    if (!SplitSlot(argument, text, slot)) return false;
    const std::string find = Substitute(text);
    // The BEFORE variants take the last occurrence, and the value starts right after the found
    // text. For example, `Version: "2.0 beta"` with "Version: " gives 2.0 beta, and the CLEAN
    // variants give 2.0.
    const bool last = command.ends_with("BEFORE");
    const std::size_t at = last ? RFindFolded(page_, find) : FindFolded(page_, find);
    if (at == std::string::npos) return false;
    std::string value = ValueAfter(page_, at + find.size());
    if (command.starts_with("CLEAN")) value = CleanValue(value);
    StoreSlot(slot, value);
    return true;
}

bool ScriptInterpreter::FindVersionCommand(const std::string& command, const std::string& argument) {
    const std::string find = Substitute(argument);
    auto found = FindVersion(page_, find, os2Edition);
    if (!found) return false;
    // FINDVERSION keeps the page from the accepted occurrence on; FINDVERSIONCUTBEFORE keeps it up
    // to the end of the found text, dropping the version after it.
    if (command == "FINDVERSION")
        page_.erase(0, found->occurrence);
    else
        page_.resize(found->occurrence + find.size());
    return true;
}

bool ScriptInterpreter::ExtractVersionCommand(const std::string& argument) {
    std::string text;
    int slot = 0;
    if (!SplitSlot(argument, text, slot)) return false;
    auto found = FindVersion(page_, Substitute(text), os2Edition);
    if (!found) return false;
    // The version is stored with its trailing blank, and page_ is left unchanged.
    StoreSlot(slot, found->version);
    return true;
}

bool ScriptInterpreter::CheckOutcome(const std::filesystem::path& answerFile, std::string_view successText,
                                     std::string_view failureText) {
    return Check(successText, failureText, [&] {
        // An unreadable or missing file is checked as an empty answer.
        std::optional<std::string> answer = ReadAnswer(answerFile);
        return JoinAnswer(answer ? *answer : std::string());
    });
}

bool ScriptInterpreter::CheckOutcomeOnAnswer(std::string_view answer, std::string_view successText,
                                             std::string_view failureText) {
    return Check(successText, failureText,
                 [&] { return JoinAnswer(answer.substr(0, std::min(answer.size(), kMaxAnswerBytes))); });
}

template <typename ReadAnswer>
bool ScriptInterpreter::Check(std::string_view successText, std::string_view failureText,
                              ReadAnswer readAnswer) {
    const std::string success = Substitute(successText);
    const std::string failure = Substitute(failureText);
    // This shortcut returns without reading the answer, so lastCheckedAnswer keeps the previous
    // check's text.
    if (success.empty() && emptySuccessShortcut) return true;
    lastCheckedAnswer = readAnswer();
    // An empty success text succeeds on any non-empty answer.
    if (success.empty()) return !lastCheckedAnswer.empty();
    // Failure by default and when the failure text occurs; the success text
    // wins when both occur.
    (void)failure;
    return FindFolded(lastCheckedAnswer, success) != std::string::npos;
}

} // namespace quillon
