// User models: the current model typed as an expression in x with parameters a, b, c, ...,
// its parameter count and verification, and the library of named models kept in the settings
// section "User Models" (keys "Number" and Model0, Model1, ... holding "name,expression").
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "errors/types.h"
#include "usermodel/parser.h"

namespace velmora {

constexpr int kUserModelId = 533;
constexpr char kUserModelsSection[] = "User Models";
constexpr int kLibraryValueSize = 305;  // buffer of one stored entry: at most 304 characters
constexpr int kModelNameLength = 49;    // characters the model name dialog hands back
constexpr char kDefaultUserModel[] = "a+b*x";

class UserModel {
  public:
    UserModel() = default;
    UserModel(const UserModel&) = delete;
    UserModel& operator=(const UserModel&) = delete;

    std::string expression;  // the model text, lower-cased
    // nParams coefficients followed by the statistics block (S, r, sdev), so that the catalogue
    // finds the statistics right after the coefficients. Null before the first NewInfo.
    std::unique_ptr<DATATYPE[]> params;
    DATATYPE nParams = 0;  // number of parameters, held as a value of the data type
    // The expression parsed once for the evaluators; rebuilt whenever the text or the count
    // changes, and giving the interpreter's values and errors exactly.
    CompiledExpression compiled;

    // Replaces text, parameters and count at once: the lower-cased text, NumberOfParams of the
    // text as typed, every parameter 1.0. The statistics block keeps its stale values.
    void NewInfo(const std::string& text);

    // nParams as an integer in 0 .. 19.
    int ParamCount() const;
    // The statistics block, null before the first NewInfo.
    DATATYPE* stats() const;
};

// The current user model; the start-up state is "a+b*x" with a = b = 1.
extern UserModel currentUserModel;

// Lower-cases every 7-bit ASCII letter of s in place; returns 0.
int ToLower(char* s);

// The number of distinct letters a .. s that occur as whole identifiers in the text (counted on
// its first 254 characters, up to the first character the interpreter does not recognise).
int NumberOfParams(const std::string& text);

// 0 when m parses in the verification mode with x = 1.0 and every parameter 1.0, else 1; then
// *errorPosition (when given) is a syntax error's place in the text (0-based), or -1 for an
// error of another class.
int VerifyUserModel(UserModel& m, int* errorPosition = nullptr);

// The user-model dialog's rules, without the dialog.

// Opening the dialog: model 533 becomes unfitted. Returns the text for the expression field.
std::string BeginUserModelDialog();
// OK: verifies text (at most 254 characters are read); on success it becomes the current model
// and 0 is returned; otherwise message 10/11 is shown and 1 returned (the dialog stays open).
int AcceptUserModel(const std::string& text);
// The verification of OK and save: 0 when text verifies, else message 10/11 (naming the
// character where a syntax error lies) and 1, with *errorPosition (when given) that place
// (0-based; -1 when the error is not one of syntax), where the dialog selects.
int CheckUserModelText(const std::string& text, int* errorPosition = nullptr);
// The model name dialog's OK: 0 for a usable name, 1 after message 67/68 for one with a comma.
int CheckModelName(const std::string& name);

// One entry of the library.
struct LibraryEntry {
    int key = 0;             // the n of its key "Model<n>"
    std::string value;       // the stored text
    std::string name;        // the text before the first comma
    std::string expression;  // the text after it, as typed
};

// The stored models in key order: the keys present in the section with an index below "Number",
// so a section edited by hand (missing keys, a huge "Number") costs no more than the keys it
// holds. When "Number" is missing or a model is stored at or beyond it, every ModelN key with a
// value is read instead (no model hidden). An entry without a comma is both its name and its
// expression.
std::vector<LibraryEntry> ReadUserModelLibrary();
// The names of the stored models in key order (the dialog's list).
std::vector<std::string> UserModelNames();
// The expression of the first stored model called name; nothing when none has that name.
std::optional<std::string> FindUserModel(const std::string& name);
// Appends "name,text" (the name without trailing spaces, the text as typed) as the next key and
// increments "Number". No test for duplicates. The library is read and written under the settings
// file's lock. False when nothing was stored: a name with a comma, a name or text too long for the
// entry buffer, a line break, or a settings file that cannot be written (ProfileWriteError says why
// when the file was the reason).
bool SaveUserModel(const std::string& name, const std::string& text);
// Removes the first stored model called name: later entries move down one key, the last key
// keeps an empty value and "Number" drops by one. False when no entry has the name or the file
// cannot be written.
bool DeleteUserModel(const std::string& name);
// The delete button with a model selected: asks with message 29/30; on Yes deletes the entry and
// returns true once the file holds it no more (also when another program deleted it first), so the
// dialog removes the name from its list. A file that cannot be written keeps the entry: a box
// says why (TellSettingsWrite) and false keeps the name listed.
bool ConfirmDeleteUserModel(const std::string& name);

// The catalogue's view of the current model: its parameter count and its coefficient array
// (coefficients followed by the statistics block), null when not fitted.
int UserModelParamCount();
DATATYPE* UserModelCoef();

}  // namespace velmora
