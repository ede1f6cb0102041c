// User models: the current model, its parameters, verification, evaluation and fit, and the
// library of named models in the settings file.
#include "usermodel/usermod.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <map>
#include <utility>

#include "core/bestfit.h"
#include "core/catalogue.h"
#include "core/commandstate.h"
#include "core/curvefit.h"
#include "core/errorreport.h"
#include "core/fitstate.h"
#include "core/globals.h"
#include "core/resources.h"
#include "errors/error.h"
#include "errors/fpcheck.h"
#include "files/settings.h"
#include "nonlin/nlinreg.h"
#include "platform/host.h"
#include "platform/numbertext.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "usermodel/parser.h"

namespace velmora {

// The model that the fit, the evaluation and the accessors below share. Text typed by the user
// reaches it through AcceptUserModel, which first verifies it in a separate local model. UserFit
// then works on its coefficients in place, and UserEvalU keeps the parsed form of the expression
// inside it.
UserModel currentUserModel;

namespace {

// The per-model arrays of the fit start at kFirstModel, so the model's id has to be shifted before
// it indexes them.
constexpr int kModelIndex = kUserModelId - kFirstModel;
constexpr char kNoParamsMessage[] = "The model has no coefficients to fit: its curve is shown as typed.";

std::string ModelKey(int n) {
    return "Model" + FormatInt(n);
}

// n of a key "Model<n>" written as "%d" writes it (no sign, no leading zero), else -1.
int ModelKeyIndex(const std::string& key) {
    constexpr std::size_t kPrefix = 5;
    // At most nine digits follow the prefix, so n stays at or below 999999999 and cannot overflow
    // an int.
    if (key.size() <= kPrefix || key.size() > kPrefix + 9) return -1;
    for (std::size_t i = 0; i < kPrefix; ++i)
        if (std::tolower(static_cast<unsigned char>(key[i])) != "model"[i]) return -1;
    // "Model0" is accepted but "Model07" is not, so an index has only one spelling of its digits.
    if (key[kPrefix] == '0' && key.size() > kPrefix + 1) return -1;
    int n = 0;
    for (std::size_t i = kPrefix; i < key.size(); ++i) {
        if (key[i] < '0' || key[i] > '9') return -1;
        n = n * 10 + (key[i] - '0');
    }
    return n;
}

// The name is the text before the first comma, the expression the text after it; an entry
// without a comma (written by hand) is both.
LibraryEntry SplitEntry(int key, const std::string& value) {
    LibraryEntry e;
    e.key = key;
    e.value = value;
    const std::size_t comma = value.find(',');
    // "line,y=a*x" gives the name "line" and the expression "y=a*x"; later commas stay in the
    // expression. Without a comma, substr runs to the end and the name is the whole value.
    e.name = value.substr(0, comma);
    e.expression = comma == std::string::npos ? value : value.substr(comma + 1);
    return e;
}

std::string StripTrailingBlanks(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    return s;
}

// Writes entries as keys Model0, Model1, ... (the keys already holding the same value at the same
// place are left alone), an empty value to the key after them, and "Number", in one replacement of
// the file. Keys of a stale count beyond them (a section whose "Number" was missing or wrong, read
// by its keys) are removed, so the next read finds exactly these entries.
bool WriteLibrary(const std::vector<LibraryEntry>& before,
                  const std::vector<std::string>& values,
                  bool emptyAfter) {
    std::vector<std::pair<std::string, ProfileText>> writes;
    for (std::size_t j = 0; j < values.size(); ++j) {
        const bool same =
            j < before.size() && before[j].key == static_cast<int>(j) && before[j].value == values[j];
        if (!same) writes.emplace_back(ModelKey(static_cast<int>(j)), values[j]);
    }
    const int kept = static_cast<int>(values.size()) + (emptyAfter ? 1 : 0);
    for (const LibraryEntry& e : before)
        if (e.key >= kept) writes.emplace_back(ModelKey(e.key), std::nullopt);
    if (emptyAfter) writes.emplace_back(ModelKey(static_cast<int>(values.size())), std::string());
    writes.emplace_back("Number", FormatInt(static_cast<long long>(values.size())));
    return WritePrivateProfileStrings(kUserModelsSection, writes, IniPath());
}

std::vector<std::string> Values(const std::vector<LibraryEntry>& entries) {
    std::vector<std::string> v;
    v.reserve(entries.size());
    for (const LibraryEntry& e : entries) v.push_back(e.value);
    return v;
}

bool HasLineBreak(const std::string& s) {
    return s.find_first_of("\r\n") != std::string::npos;
}

}  // namespace

// Builds one block holding the n coefficients, all 1, followed by kStatsCount statistics carried
// over from the old block. The compiled form needs no reset here: UserEvalU compares its text and
// parameter count before using it.
void UserModel::NewInfo(const std::string& text) {
    const int n = NumberOfParams(text);
    auto fresh = std::make_unique<DATATYPE[]>(static_cast<std::size_t>(n) + kStatsCount);
    for (int k = 0; k < n; ++k) fresh[k] = 1;
    // stats() finds the old statistics through the old nParams, so this copy must come before
    // params and nParams are replaced.
    for (int k = 0; k < kStatsCount; ++k) fresh[n + k] = params ? stats()[k] : DATATYPE(0);
    expression = text;
    ToLower(expression.data());
    params = std::move(fresh);
    nParams = static_cast<DATATYPE>(n);
}

int UserModel::ParamCount() const {
    // Written as a negated comparison so that a NaN also gives 0. Fractions are cut off, so 2.7
    // counts as 2, and the result never exceeds kMaxUserParams.
    if (!(nParams >= 1)) return 0;
    return nParams >= kMaxUserParams ? kMaxUserParams : static_cast<int>(nParams);
}

// The statistics begin right after the coefficients, so the address depends on nParams, which must
// agree with the block in params.
DATATYPE* UserModel::stats() const {
    return params ? params.get() + ParamCount() : nullptr;
}

// Changes the string in place up to its terminating zero. Only A to Z are touched, whatever the
// locale.
int ToLower(char* s) {
    for (; *s; ++s)
        if (*s >= 'A' && *s <= 'Z') *s = static_cast<char>(*s - 'A' + 'a');
    return 0;
}

// Counts the different parameter letters by running the interpreter's own tokeniser, so the
// letters inside a function name do not count. "y=a*x+a" gives 1 and "y=a*x+b" gives 2; x and y
// are not in the table.
int NumberOfParams(const std::string& text) {
    VariableEntry letters[kMaxUserParams + 1] = {};
    for (int k = 0; k < kMaxUserParams; ++k) letters[k].name[0] = static_cast<char>('a' + k);
    constexpr FunctionEntry kNoFunctions[] = {{"", nullptr}};
    constexpr KeywordEntry kNoKeywords[] = {{"", 0}};
    // t keeps pointers into this copy, so it must outlive the scan. Letters beyond
    // kMaxExpressionLength are not counted.
    const std::string head = text.substr(0, kMaxExpressionLength);

    TokenStruct t{};
    t.functions = kNoFunctions;
    t.variables = letters;
    t.variableCount = kMaxUserParams;
    t.keywords = kNoKeywords;
    t.programStart = t.programPos = head.c_str();

    bool found[kMaxUserParams] = {};
    try {
        while (*t.programPos) {
            const char* before = t.programPos;
            GetToken(t);
            // A character the tokeniser does not recognise never moves the scan; the interpreter
            // stops there, and so does the count.
            if (t.programPos == before) break;
            // is_var accepts only names from the letters table, which keeps the index between 0
            // and kMaxUserParams - 1.
            if (t.tokenType == kTokIdentifier && is_var(t.token, t)) found[t.token[0] - 'a'] = true;
        }
    } catch (const ErrorInfo&) {
        // A token too long for the interpreter: the text never verifies, the count stops here.
    }
    return static_cast<int>(std::count(std::begin(found), std::end(found), true));
}

int VerifyUserModel(UserModel& m, int* errorPosition) {
    // The extra element keeps the vector from being empty, so data() points at a real value even
    // for a model without parameters.
    const std::vector<DATATYPE> ones(static_cast<std::size_t>(m.ParamCount()) + 1, DATATYPE(1));
    DATATYPE scratch = 0;
    if (errorPosition) *errorPosition = -1;
    try {
        InterpretMain(m, ones.data(), 1, &scratch, 1);
    } catch (const ErrorInfo& e) {
        // The failure may have been a floating-point fault; its flags must not linger into a later
        // status test.
        ClearFPFlags();
        // Only a syntax error carries a position in the text; any other error reports -1.
        if (errorPosition) *errorPosition = e.code == kErrSyntax ? e.position : -1;
        return 1;
    }
    return 0;
}

void CurveFit::UserInit(DATATYPE* p) {
    const int n = currentUserModel.ParamCount();
    for (int k = 0; k < n; ++k) p[k] = 1;
}

DATATYPE CurveFit::UserEval(DATATYPE x) {
    return UserEvalU(currentUserModel, currentUserModel.params.get(), x);
}

// Evaluates the current model's text with the caller's coefficients instead of the stored ones.
// UserFit hands this overload to NonLinearFit.
DATATYPE CurveFit::UserEval(const DATATYPE* p, DATATYPE x) {
    return UserEvalU(currentUserModel, p, x);
}

// The compiled form of the model, parsed again only when its text or parameter count changed.
DATATYPE CurveFit::UserEvalU(UserModel& m, const DATATYPE* p, DATATYPE x) {
    const int n = m.ParamCount();
    // A null p is acceptable to the compiled form only when there are no parameters to read;
    // otherwise the call goes to the interpreter.
    if (p || n == 0) {
        CompiledExpression& c = m.compiled;
        // Holds is also true for a text whose compilation proved unusable, so such a text is not
        // parsed again on each call but goes straight to InterpretMain.
        if (!c.Holds(m.expression, n)) c.Compile(m.expression, n);
        if (c.Usable()) return c.Evaluate(p, x);
    }
    DATATYPE result = 0;
    InterpretMain(m, p, x, &result, 0);
    return result;
}

// The user-model counterpart of NonlinearPrepareFit: the coefficients live in currentUserModel.
// Every error is shown and followed by the initial-guess dialog again, until the fit succeeds or
// the dialog is cancelled.
int CurveFit::UserFit(CurveFit& data, long) {
    const int n = currentUserModel.ParamCount();
    guessesReady = 0;
    if (const std::string why = data.SigmaRowProblem(); !why.empty()) {
        if (!batchMode) host->messageBox(ModelParam(kUserModelId).name, why, MB_OK | MB_ICONEXCLAMATION);
        return 1;
    }
    for (;;) {
        forceGuessDialog = 1;
        try {
            if (n > 0) {
                NonLinearFit(static_cast<EvalWithFn>(&CurveFit::UserEval),
                             &CurveFit::UserInit,
                             n,
                             currentUserModel.params.get(),
                             kUserModelId);
            } else {
                // Nothing to fit: the curve is the expression itself, and only its statistics
                // are computed.
                fitMessageText = kNoParamsMessage;
                fitIterations = 0;
                fitIterationCounts[kModelIndex] = 0;
                fitStops[kModelIndex] = MarqlevStop::kNone;
                fitFixed[kModelIndex] = 0;
            }
            StoreFit(data, kUserModelId);
            return 0;
        } catch (ErrorInfo& e) {
            if (!ReportFitError(e, kUserModelId) || n == 0) return 1;
        }
    }
}

std::string BeginUserModelDialog() {
    // The fit stops counting as done as soon as the dialog begins, even if no new text is accepted
    // afterwards.
    fitDone[kModelIndex] = 0;
    return currentUserModel.expression;
}

int CheckUserModelText(const std::string& text, int* errorPosition) {
    // A separate model takes the text, so a rejected expression leaves currentUserModel as it was.
    UserModel local;
    local.NewInfo(text);
    int position = -1;
    if (errorPosition) *errorPosition = -1;
    if (VerifyUserModel(local, &position) == 0) return 0;
    if (errorPosition) *errorPosition = position;
    std::string message = LoadString(kStrBadExpression);
    // A position at or past the last character means the parser ran out of text: for "y=a+", of
    // size 4, that is 4 or more.
    if (position >= static_cast<int>(text.size()))
        message += " It ends before it is complete.";
    else if (position >= 0)
        message += SyntaxPositionText(position);
    host->messageBox(LoadString(kCapUserModel), message, MB_OK | MB_ICONSTOP);
    return 1;
}

int AcceptUserModel(const std::string& text) {
    // Cut before the check, so the text that is verified is exactly the text that is stored.
    const std::string read = text.substr(0, kMaxExpressionLength);
    if (CheckUserModelText(read)) return 1;
    currentUserModel.NewInfo(read);
    return 0;
}

int CheckModelName(const std::string& name) {
    // Only the first kModelNameLength characters are examined. A comma there would end the name
    // early when SplitEntry reads the entry back.
    if (name.substr(0, kModelNameLength).find(',') == std::string::npos) return 0;
    host->messageBox(LoadString(kCapModelName), LoadString(kStrModelNameComma), MB_OK | MB_ICONEXCLAMATION);
    return 1;
}

std::vector<LibraryEntry> ReadUserModelLibrary() {
    const std::string& path = IniPath();
    const std::string numberText = GetPrivateProfileString(kUserModelsSection, "Number", "", path);
    const int number = ProfileTextToInt(numberText);
    std::map<int, std::string> below, beyond;  // index -> the key as spelled in the file
    for (const std::string& key : GetPrivateProfileKeys(kUserModelsSection, path)) {
        const int k = ModelKeyIndex(key);
        if (k < 0) continue;
        (k < number ? below : beyond).emplace(k, key);
    }
    // A count that is missing, or that a stored model lies beyond (a section edited by hand, or
    // written by a program that kept no count), is not trusted: every ModelN key holding a model
    // is read, so none is hidden and a save never overwrites one. The count is right again after
    // the next save or delete.
    const auto value = [&](const std::string& key) {
        return GetPrivateProfileString(kUserModelsSection, key, "Error,Error", path, kLibraryValueSize);
    };
    std::map<int, std::string> keys = below;
    for (const auto& [k, key] : beyond)
        if (!value(key).empty()) keys.emplace(k, key);
    if (numberText.empty() || keys.size() > below.size()) {
        for (auto it = keys.begin(); it != keys.end();)
            it = value(it->second).empty() ? keys.erase(it) : std::next(it);
    }
    std::vector<LibraryEntry> entries;
    entries.reserve(keys.size());
    for (const auto& [k, key] : keys) entries.push_back(SplitEntry(k, value(key)));
    return entries;
}

std::vector<std::string> UserModelNames() {
    std::vector<std::string> names;
    for (LibraryEntry& e : ReadUserModelLibrary()) names.push_back(std::move(e.name));
    return names;
}

// The comparison is exact, including case, and the entry with the lowest index wins when names
// repeat.
std::optional<std::string> FindUserModel(const std::string& name) {
    for (LibraryEntry& e : ReadUserModelLibrary())
        if (e.name == name) return std::move(e.expression);
    return std::nullopt;
}

bool SaveUserModel(const std::string& name, const std::string& text) {
    const std::string stripped = StripTrailingBlanks(name);
    if (stripped.size() > static_cast<std::size_t>(kModelNameLength)) return false;
    if (stripped.find(',') != std::string::npos || HasLineBreak(stripped) || HasLineBreak(text)) return false;
    if (text.size() > static_cast<std::size_t>(kMaxExpressionLength)) return false;
    // The library is read and written under one lock: a model another process saves meanwhile
    // is never lost.
    const ProfileLock lock(IniPath());
    if (!lock.held()) return false;
    const std::vector<LibraryEntry> before = ReadUserModelLibrary();
    std::vector<std::string> values = Values(before);
    values.push_back(stripped + "," + text);
    return WriteLibrary(before, values, false);
}

bool DeleteUserModel(const std::string& name) {
    const ProfileLock lock(IniPath());
    if (!lock.held()) return false;
    const std::vector<LibraryEntry> before = ReadUserModelLibrary();
    const auto it =
        std::find_if(before.begin(), before.end(), [&](const LibraryEntry& e) { return e.name == name; });
    if (it == before.end()) return false;
    std::vector<std::string> values = Values(before);
    values.erase(values.begin() + (it - before.begin()));
    return WriteLibrary(before, values, true);
}

bool ConfirmDeleteUserModel(const std::string& name) {
    if (host->messageBox(LoadString(kCapDeleteUserModel),
                         LoadString(kStrDeleteUserModel),
                         MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return false;
    // Gone from the file either way, also when another program deleted it first.
    const bool gone = DeleteUserModel(name) || !FindUserModel(name);
    return TellSettingsWrite(
        gone, SettingsWrite::kAsked, "the model was not removed", LoadString(kCapDeleteUserModel));
}

int UserModelParamCount() {
    return currentUserModel.ParamCount();
}

// The pointer is valid only until the next NewInfo or reset, which replaces the block.
DATATYPE* UserModelCoef() {
    return currentUserModel.params.get();
}

void ResetUserModelGlobals() {
    // Dropping the block first makes NewInfo start the statistics at zero instead of carrying the
    // old ones over.
    currentUserModel.params.reset();
    currentUserModel.NewInfo(kDefaultUserModel);
}

}  // namespace velmora
