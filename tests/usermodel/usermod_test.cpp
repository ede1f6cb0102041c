/*
 * Follows a user's model from typed text to a finished fit. NewInfo lower-cases the expression and
 * sets one parameter for each letter it counts, VerifyUserModel decides whether it can be read,
 * and the dialog functions put it into currentUserModel only after that. The library tests save,
 * list, find and delete such texts in a section of the INI file, and the last tests fit the
 * current model to loaded points. Model, fit flags, INI file and the recording test host are
 * shared by all of them, and several tests count on starting with a+b*x and an empty library.
 */
#include "usermodel/usermod.h"
#include "core/errorreport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "commands/modelcommands.h"
#include "core/catalogue.h"
#include "core/curvefit.h"
#include "core/fitstate.h"
#include "core/resources.h"
#include "errors/error.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "support/fixture.h"
#include "usermodel/parser.h"

namespace velmora {
namespace {

// fitDone is indexed from the first model, while the commands use model numbers.
constexpr int kUserIndex = kUserModelId - kFirstModel;

// The default tells an absent key from an emptied one: the first reads as "<missing>", the second
// as "". The delete and renumber tests depend on that difference.
std::string Stored(const std::string& key) {
    return GetPrivateProfileString(kUserModelsSection, key, "<missing>", IniPath());
}

// Puts the section into the file directly, without SaveUserModel, so that a test can start from
// contents the program would not have written itself.
void WriteLibraryFile(const std::string& body) {
    test::WriteTextFile(IniPath(), "[User Models]\n" + body);
}

TEST(UserModel, StartsAsStraightLineWithTwoUnitParameters) {
    EXPECT_EQ(currentUserModel.expression, "a+b*x");
    ASSERT_EQ(UserModelParamCount(), 2);
    EXPECT_EQ(UserModelCoef()[0], 1);
    EXPECT_EQ(UserModelCoef()[1], 1);
    EXPECT_EQ(ModelParam(kUserModelId).nParams, 2);
}

// NewInfo starts the parameters again at 1 and recounts them, here from 3 to 2, but leaves the
// statistics alone: 2.385 is still there after the second expression.
TEST(UserModel, NewInfoLowerCasesAndKeepsTheStaleStatistics) {
    UserModel m;
    m.NewInfo("A*EXP(B*X)+C");
    m.stats()[0] = DATATYPE(2.385);
    m.NewInfo("A+B*X");
    EXPECT_EQ(m.expression, "a+b*x");
    EXPECT_EQ(m.ParamCount(), 2);
    EXPECT_EQ(m.params[0], 1);
    EXPECT_EQ(m.params[1], 1);
    EXPECT_EQ(m.stats()[0], DATATYPE(2.385));
}

struct CountCase {
    const char* text;
    int count;
};

// Letters count once each in either case, while x, pi and function names such as exp do not count.
// A name of several characters is one name and no parameter, so in "a+b_c" only a is counted.
TEST(NumberOfParams, CountsDistinctSingleLetterNamesUpToS) {
    const CountCase cases[] = {
        {"a+b*x", 2},
        {"A+B*X", 2},
        {"a*exp(b*x)+c", 3},
        {"a*x^e", 2},  // a and e: only a and b will be defined
        {"a+a*x+a", 1},
        {"x*pi", 0},
        {"2*x", 0},
        {"ab+c", 1},   // ab is one name
        {"t+a", 1},    // t is beyond s
        {"a*x;b", 1},  // the interpreter stops at ';', so does the count
        {"a+b_c", 1},
        {"a+b+c+d+e+f+g+h+i+j+k+l+m+n+o+p+q+r+s*x", 19},
        {"", 0},
        {"a+&b", 1},
    };
    for (const CountCase& c : cases) EXPECT_EQ(NumberOfParams(c.text), c.count) << c.text;
}

// The count must come back with what it has found so far when the text cannot be read further. In
// the second line b is counted before the over-long number ends the scan, which gives 1.
TEST(NumberOfParams, EndsOnHostileText) {
    EXPECT_EQ(NumberOfParams(std::string(300, 'a')), 0);         // one over-long token
    EXPECT_EQ(NumberOfParams("b+" + std::string(100, '9')), 1);  // over-long number after b
    EXPECT_EQ(NumberOfParams("a+\xff+b"), 1);                    // stops at the byte 0xff
    EXPECT_EQ(NumberOfParams(std::string(260, ' ') + "a"), 0);   // beyond the 254 characters read
    EXPECT_EQ(NumberOfParams("\r"), 0);
}

struct VerifyCase {
    const char* text;
    int result;
};

// 0 means accepted and 1 refused. Only parsing counts, so a division by zero passes, while a name
// without a definition does not: "a+c*x" has two letters, which defines a and b and leaves c
// unknown.
TEST(VerifyUserModel, AcceptsParsableModelsOnly) {
    const VerifyCase cases[] = {
        {"a*exp(b*x)+c", 0},
        {"A+B*X", 0},
        {"a/0", 0},  // the arithmetic is not carried out
        {"sqrt(a-2)", 0},
        {"2*x", 0},      // no parameters
        {"a+b*x;c", 0},  // the rest after ';' is ignored
        {"a*x^e", 1},    // e is undefined with two parameters
        {"a+c*x", 1},
        {"sin x", 1},
        {"Error", 1},  // a missing library entry
        {"", 1},
        {"a*(x", 1},
        {"a*x,b", 1},
    };
    for (const VerifyCase& c : cases) {
        UserModel m;
        m.NewInfo(c.text);
        EXPECT_EQ(VerifyUserModel(m), c.result) << c.text;
    }
}

TEST(VerifyUserModel, ASyntaxErrorNamesTheTokenWhereItLies) {
    struct Case {
        const char* text;
        int position;  // 0-based, in the text as typed
    };
    const Case cases[] = {
        {"a*x+", 4},        // the end: nothing follows the operator
        {"a*(x+b", 6},      // the missing parenthesis at the end
        {"a*x+)", 4},       // the stray parenthesis
        {"a * foo(x)", 4},  // an unknown name
        {"exp x", 4},       // a function without its parenthesis
        {"  a*x*/b", 6},    // blanks count as characters
        {"", 0},
    };
    for (const Case& c : cases) {
        UserModel m;
        m.NewInfo(c.text);
        // Neither a position nor the -1 for success is -2, so a check that leaves the variable
        // unset shows up.
        int position = -2;
        EXPECT_EQ(VerifyUserModel(m, &position), 1) << c.text;
        EXPECT_EQ(position, c.position) << c.text;
    }
    int position = -2;
    UserModel fine;
    fine.NewInfo("a*exp(b*x)");
    EXPECT_EQ(VerifyUserModel(fine, &position), 0);
    // -1 stands for no error, because 0 is a real position, the one reported for an empty text.
    EXPECT_EQ(position, -1);
}

// Positions count from 0 but the message counts from 1: in "a*(x+)b" the stray parenthesis is at
// 5, and the user is told character 6.
TEST(UserModelDialog, ARefusedExpressionSaysWhereItCannotBeRead) {
    int position = -2;
    EXPECT_EQ(CheckUserModelText("a*(x+)b", &position), 1);
    EXPECT_EQ(position, 5);
    ASSERT_FALSE(test::Host().messages.empty());
    EXPECT_NE(test::Host().messages.back().find("It cannot be read from character 6 on."), std::string::npos)
        << test::Host().messages.back();
    EXPECT_EQ(CheckUserModelText("a*(x+b", &position), 1);
    // Here the position equals the length of the text, so there is no character to name and the
    // message says that the expression ends too early.
    EXPECT_EQ(position, 6);
    EXPECT_NE(test::Host().messages.back().find("It ends before it is complete."), std::string::npos);
    // The same shift applies to an error raised elsewhere: position 3 becomes character 4.
    ErrorInfo e;
    e.code = kErrSyntax;
    e.modelId = 33;
    e.position = 3;
    EXPECT_NE(ErrorMessageText(e).find("from character 4 on."), std::string::npos) << ErrorMessageText(e);
}

TEST(VerifyUserModel, RejectsALetterBeyondTheDefinedParameters) {
    UserModel m;
    m.NewInfo("a+b*x");
    // Setting the expression directly skips the recount, so the two definitions a and b remain. c
    // is then refused although it is the only letter used; NewInfo on the same text would have
    // defined just a.
    m.expression = "c+x";
    EXPECT_EQ(VerifyUserModel(m), 1);
}

// One letter and 253 blanks make 254 characters, the most allowed; one more blank is refused.
// Blanks count towards the length even though they mean nothing to the expression.
TEST(VerifyUserModel, RefusesTextLongerThan254Characters) {
    UserModel m;
    m.NewInfo("a" + std::string(253, ' '));
    EXPECT_EQ(VerifyUserModel(m), 0);
    m.NewInfo("a" + std::string(254, ' '));
    EXPECT_EQ(VerifyUserModel(m), 1);
}

// Nineteen is the most parameters there can be, the letters a to s. With p[k] = k + 1 and x = 2
// each parameter adds a different amount, so a missing or swapped one changes the sum of 209.
TEST(UserModel, NineteenParametersEvaluate) {
    UserModel m;
    m.NewInfo("a+b+c+d+e+f+g+h+i+j+k+l+m+n+o+p+q+r+s*x");
    ASSERT_EQ(m.ParamCount(), 19);
    EXPECT_EQ(VerifyUserModel(m), 0);
    std::vector<DATATYPE> p;
    for (int k = 1; k <= 19; ++k) p.push_back(static_cast<DATATYPE>(k));
    // 1 + ... + 18 + 19 * 2
    EXPECT_EQ(CurveFit::UserEvalU(m, p.data(), 2), 171 + 38);
}

TEST(UserModel, EvaluatorsUseTheCurrentModel) {
    currentUserModel.NewInfo("a*exp(b*x)");
    currentUserModel.params[0] = DATATYPE(2.385);
    currentUserModel.params[1] = DATATYPE(-0.731);
    // The comparison is exact, so the expected value is rounded to DATATYPE after each operation:
    // first b*x, then the exponential, then the product.
    const DATATYPE expected = static_cast<DATATYPE>(
        DATATYPE(2.385) *
        static_cast<DATATYPE>(std::exp(double(static_cast<DATATYPE>(DATATYPE(-0.731) * 2)))));
    // Without an array the model's own parameters are used; the calls below pass theirs, and with
    // {1, 0} the result is 1 * exp(0) = 1.
    EXPECT_EQ(CurveFit::UserEval(2), expected);
    const DATATYPE p[] = {1, 0};
    EXPECT_EQ(CurveFit::UserEval(p, 2), 1);
    // The guesses start at 7 so that the 1s read afterwards can only have come from UserInit.
    DATATYPE guesses[2] = {7, 7};
    CurveFit::UserInit(guesses);
    EXPECT_EQ(guesses[0], 1);
    EXPECT_EQ(guesses[1], 1);
    const DATATYPE ones[] = {1, 1};
    EXPECT_THROW(CurveFit::UserEval(ones, 1000), ErrorInfo);  // exp overflows
}

// A refused text leaves the earlier model in place and shows a message: "a+c*x" fails because c is
// not defined, and the three-parameter model stays current.
TEST(UserModelDialog, OkReplacesTheModelOnlyWhenItVerifies) {
    EXPECT_EQ(AcceptUserModel("A*EXP(B*X)+C"), 0);
    EXPECT_EQ(currentUserModel.expression, "a*exp(b*x)+c");
    EXPECT_EQ(UserModelParamCount(), 3);

    EXPECT_EQ(AcceptUserModel("a+c*x"), 1);
    EXPECT_EQ(currentUserModel.expression, "a*exp(b*x)+c");
    EXPECT_TRUE(test::Host().saw("messageBox: " + LoadString(10) + ": " + LoadString(11)));
}

// The mark is cleared on opening alone, before any text is accepted, so cancelling the dialog does
// not bring the old fit's mark back.
TEST(UserModelDialog, OpeningMarksTheModelUnfitted) {
    fitDone[kUserIndex] = 1;
    EXPECT_EQ(BeginUserModelDialog(), "a+b*x");
    EXPECT_EQ(fitDone[kUserIndex], 0);
}

// A library entry is the name, a comma and the expression, and it is split at the first comma. A
// comma in the name would cut it short and push the rest into the expression.
TEST(UserModelDialog, NameWithACommaIsRefused) {
    EXPECT_EQ(CheckModelName("Decay"), 0);
    EXPECT_EQ(CheckModelName("Decay, fast"), 1);
    EXPECT_TRUE(test::Host().saw("messageBox: " + LoadString(67) + ": " + LoadString(68)));
}

TEST(UserModelLibrary, SavingIntoAnEmptyLibraryWritesModel0AndNumber) {
    ASSERT_TRUE(SaveUserModel("Line  ", "A+B*X"));
    EXPECT_EQ(Stored("Model0"), "Line,A+B*X");  // trailing spaces stripped, text as typed
    EXPECT_EQ(Stored("Number"), "1");
    EXPECT_EQ(UserModelNames(), std::vector<std::string>{"Line"});
    EXPECT_EQ(FindUserModel("Line"), "A+B*X");
    EXPECT_EQ(FindUserModel("Other"), std::nullopt);
}

// The refused cases are a comma in the name, a name of 50 characters, a line break that would
// start a second key, and an expression of 255 characters, one over the limit. The count is still
// missing afterwards, so none of them touched the section.
TEST(UserModelLibrary, SaveRefusesEntriesThatWouldNotReadBack) {
    EXPECT_FALSE(SaveUserModel("a,b", "a+b*x"));
    EXPECT_FALSE(SaveUserModel(std::string(50, 'n'), "a+b*x"));
    EXPECT_FALSE(SaveUserModel("Line", "a+b*x\nNumber=9"));
    EXPECT_FALSE(SaveUserModel("Line", std::string(255, 'a')));
    EXPECT_EQ(Stored("Number"), "<missing>");
}

// Entries stay numbered from 0 without gaps, so Two moves to Model0 and Three to Model1, and the
// count drops to 2. The last key is emptied and not removed, and lies beyond the count.
TEST(UserModelLibrary, DeletingTheFirstOfThreeShiftsTheOthersDown) {
    ASSERT_TRUE(SaveUserModel("One", "a+b*x"));
    ASSERT_TRUE(SaveUserModel("Two", "a*exp(b*x)"));
    ASSERT_TRUE(SaveUserModel("Three", "a*x^b"));
    ASSERT_TRUE(DeleteUserModel("One"));
    EXPECT_EQ(Stored("Model0"), "Two,a*exp(b*x)");
    EXPECT_EQ(Stored("Model1"), "Three,a*x^b");
    EXPECT_EQ(Stored("Model2"), "");  // the key stays, emptied
    EXPECT_EQ(Stored("Number"), "2");
    EXPECT_EQ(UserModelNames(), (std::vector<std::string>{"Two", "Three"}));

    // A later save takes the emptied key.
    ASSERT_TRUE(SaveUserModel("Four", "a/x"));
    EXPECT_EQ(Stored("Model2"), "Four,a/x");
    EXPECT_EQ(Stored("Number"), "3");
}

// The whole file is compared, so even a rewrite that left the same models in place with different
// keys would be noticed.
TEST(UserModelLibrary, DeletingAnUnknownNameLeavesTheKeys) {
    ASSERT_TRUE(SaveUserModel("One", "a+b*x"));
    const std::string before = test::ReadTextFile(IniPath());
    EXPECT_FALSE(DeleteUserModel("Two"));
    EXPECT_EQ(test::ReadTextFile(IniPath()), before);
}

// Names need not be unique. Finding and deleting both take the first match, so once it is gone the
// second entry becomes visible under the same name.
TEST(UserModelLibrary, DeletesOnlyTheFirstOfTwoEqualNames) {
    ASSERT_TRUE(SaveUserModel("Same", "a"));
    ASSERT_TRUE(SaveUserModel("Same", "b"));
    ASSERT_TRUE(DeleteUserModel("Same"));
    EXPECT_EQ(Stored("Model0"), "Same,b");
    EXPECT_EQ(FindUserModel("Same"), "b");
}

// The answer is queued before each call. With No the count must stay at 1, and only Yes takes the
// entry out.
TEST(UserModelLibrary, DeleteAsksFirst) {
    ASSERT_TRUE(SaveUserModel("One", "a+b*x"));
    test::Host().scriptButton(IDNO);
    EXPECT_FALSE(ConfirmDeleteUserModel("One"));
    EXPECT_EQ(Stored("Number"), "1");
    test::Host().scriptButton(IDYES);
    EXPECT_TRUE(ConfirmDeleteUserModel("One"));
    EXPECT_EQ(Stored("Number"), "0");
    EXPECT_TRUE(test::Host().saw("messageBox: " + LoadString(29) + ": " + LoadString(30)));
}

// One section body with the names it should list and one lookup: loadName is the name searched
// for, loaded the expression expected back.
struct HandEditedCase {
    const char* name;
    const char* body;
    std::vector<std::string> names;
    const char* loadName;
    const char* loaded;  // expression loaded for loadName, null when none
};

// Sections edited by hand: listing and loading read the keys present below "Number"; when the
// count is missing or a model lies beyond it, every ModelN key that holds a model.
const HandEditedCase kHandEdited[] = {
    {"NoNumber", "Model0=Line,a+b*x\n", {"Line"}, "Line", "a+b*x"},
    {"NoNumberGapsAndEmptyKeys", "Model3=Four,d\nModel1=\nModel0=One,a\n", {"One", "Four"}, "Four", "d"},
    {"EntryWithoutComma", "Number=1\nModel0=a*exp(b*x)\n", {"a*exp(b*x)"}, "a*exp(b*x)", "a*exp(b*x)"},
    {"EmptyEntry", "Number=1\nModel0=\n", {""}, "", ""},
    {"CommaInExpression", "Number=1\nModel0=Odd,a,b\n", {"Odd"}, "Odd", "a,b"},
    {"NumberBeyondEntries", "Number=5\nModel0=One,a\nModel1=Two,b\n", {"One", "Two"}, "Two", "b"},
    {"HugeNumber", "Number=1000000000\nModel0=One,a\nModel3=Four,d\n", {"One", "Four"}, "Four", "d"},
    {"NegativeNumber", "Number=-4\nModel0=One,a\n", {"One"}, "One", "a"},
    {"MissingKeyInMiddle", "Number=3\nModel0=One,a\nModel2=Three,c\n", {"One", "Three"}, "Three", "c"},
    {"ModelBeyondNumberRead", "Number=1\nModel0=One,a\nModel1=Two,z\n", {"One", "Two"}, "Two", "z"},
    {"EmptiedKeyAfterDeleteStaysUnread", "Number=1\nModel0=One,a\nModel1=\n", {"One"}, "One", "a"},
    {"OtherKeysIgnored", "Number=2\nModelX=Bad,q\nModel01=Bad,q\nModel1=Two,b\nfoo=1\n", {"Two"}, "Two", "b"},
    {"LowerCaseKeys", "number=1\nmodel0=One,a\n", {"One"}, "One", "a"},
};

class HandEditedTest : public ::testing::TestWithParam<HandEditedCase> {};

// Listing and loading are checked on the same file, since a name offered in the list must also be
// one that can be loaded.
TEST_P(HandEditedTest, ListsAndLoadsWhatIsPresent) {
    const HandEditedCase& c = GetParam();
    WriteLibraryFile(c.body);
    EXPECT_EQ(UserModelNames(), c.names);
    const std::optional<std::string> loaded = FindUserModel(c.loadName);
    if (c.loaded) {
        EXPECT_EQ(loaded, std::string(c.loaded));
    } else {
        EXPECT_EQ(loaded, std::nullopt);
    }
}

// GoogleTest builds the test names from this, so each name in the table has to be unique and made
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, HandEditedTest, ::testing::ValuesIn(kHandEdited), [](const auto& row) {
    return std::string(row.param.name);
});

// A save writes the entries found from 0 on, not up to the stated count: Four moves from Model3 to
// Model1, the new model becomes Model2, and the count turns from 1000000000 into 3.
TEST(UserModelLibrary, SavingAfterAHugeNumberRenumbersThePresentEntries) {
    WriteLibraryFile("Number=1000000000\nModel0=One,a\nModel3=Four,d\n");
    ASSERT_TRUE(SaveUserModel("Five", "e"));
    EXPECT_EQ(Stored("Number"), "3");
    EXPECT_EQ(Stored("Model0"), "One,a");
    EXPECT_EQ(Stored("Model1"), "Four,d");
    EXPECT_EQ(Stored("Model2"), "Five,e");
    EXPECT_EQ(UserModelNames(), (std::vector<std::string>{"One", "Four", "Five"}));
}

// A section without its count: a save keeps every model and writes the count again, so the next
// read is the ordinary one.
TEST(UserModelLibrary, SavingIntoASectionWithoutNumberOverwritesNothing) {
    WriteLibraryFile("Model0=One,a\nModel4=Five,e\n");
    ASSERT_TRUE(SaveUserModel("New", "b*x"));
    EXPECT_EQ(UserModelNames(), (std::vector<std::string>{"One", "Five", "New"}));
    EXPECT_EQ(Stored("Number"), "3");
    EXPECT_EQ(Stored("Model1"), "Five,e");
    // Five has moved to Model1. Its old key is removed and not just emptied, because without that
    // a later read could find the same model twice.
    EXPECT_EQ(Stored("Model4"), "<missing>");
    ASSERT_TRUE(DeleteUserModel("One"));
    EXPECT_EQ(UserModelNames(), (std::vector<std::string>{"Five", "New"}));
    EXPECT_EQ(Stored("Number"), "2");
}

// Model1 is missing although the count says 4. Deleting One leaves two entries, so the new count
// is 2 and not 4 - 1 = 3; going by the old count would keep a number that no longer matches the
// models.
TEST(UserModelLibrary, DeletingAfterAGapKeepsEveryOtherEntry) {
    WriteLibraryFile("Number=4\nModel0=One,a\nModel2=Three,c\nModel3=Four,d\n");
    ASSERT_TRUE(DeleteUserModel("One"));
    EXPECT_EQ(UserModelNames(), (std::vector<std::string>{"Three", "Four"}));
    EXPECT_EQ(Stored("Model2"), "");
    EXPECT_EQ(Stored("Number"), "2");
}

TEST(UserFit, ModelWithoutParametersIsStoredWithItsStatistics) {
    test::LoadPoints({1, 2, 3, 4}, {2, 4, 6, 8.5});
    currentUserModel.NewInfo("2*x");
    ASSERT_EQ(CurveFit::UserFit(curveFit, kUserModelId), 0);
    EXPECT_EQ(fitDone[kUserIndex], 1);
    EXPECT_EQ(lastModel, kUserModelId);
    const CFParam p = ModelParam(kUserModelId);
    ASSERT_NE(p.stats, nullptr);
    EXPECT_GT(p.stats[0], 0);  // S of the residual 0.5 at x = 4
    EXPECT_FALSE(fitMessageText.empty());
}

// Noise-free y = 2.385 exp(-0.731 x): the fit must give a and b back.
void LoadDecay() {
    // Eight points from x = 0.25 to x = 3.75 in steps of 0.5. Each y is rounded to DATATYPE, so
    // the data are exact only to that precision and the tests use tolerances.
    std::vector<DATATYPE> x, y;
    for (int i = 0; i < 8; ++i) {
        const DATATYPE xi = static_cast<DATATYPE>(0.25 + 0.5 * i);
        x.push_back(xi);
        y.push_back(static_cast<DATATYPE>(2.385 * std::exp(-0.731 * double(xi))));
    }
    test::LoadPoints(x, y);
}

TEST(UserFit, RecoversTheCoefficientsOfExactData) {
    LoadDecay();
    currentUserModel.NewInfo("a*exp(b*x)");
    // The guess is near the true pair (2.385, -0.731) but not equal to it, so the fit has to move
    // both parameters to pass.
    test::Host().guessAnswer = {2, DATATYPE(-0.5)};  // typed into the initial-guess dialog
    ASSERT_EQ(CurveFit::UserFit(curveFit, kUserModelId), 0);
    EXPECT_NEAR(currentUserModel.params[0], 2.385, 1e-3);
    EXPECT_NEAR(currentUserModel.params[1], -0.731, 1e-3);
    EXPECT_EQ(fitDone[kUserIndex], 1);
    EXPECT_EQ(lastModel, kUserModelId);
    EXPECT_TRUE(test::Host().saw("initialGuessDialog: 533"));  // shown before every user fit
    const CFParam p = ModelParam(kUserModelId);
    // The coefficients are the current model's own array and not a copy, so ModelParam sees what
    // the fit wrote there.
    ASSERT_EQ(p.coef, currentUserModel.params.get());
    EXPECT_NEAR(p.stats[1], 1, 1e-4);  // r
}

TEST(UserFit, AFailingModelIsShownOnceThenTheCancelledDialogEndsIt) {
    LoadDecay();
    // The parameters start at 1, so even the largest x gives 3.75 - 1 - 10 = -7.25 and the
    // logarithm fails at every point.
    currentUserModel.NewInfo("a*log(x-b-10)");  // every point outside the domain
    EXPECT_EQ(CurveFit::UserFit(curveFit, kUserModelId), 1);
    EXPECT_EQ(test::Host().count("errorDialog"), 1);
    // The dialog comes once before the attempt and once after the error, so that the user can try
    // other values. Cancelling the second one ends the fit with result 1, and the model stays
    // marked as unfitted.
    EXPECT_EQ(test::Host().count("initialGuessDialog"), 2);
    EXPECT_EQ(fitDone[kUserIndex], 0);
}

TEST(UserFit, TheModelCommandFitsAndOpensTheWindow) {
    LoadDecay();
    currentUserModel.NewInfo("a*exp(b*x)");
    test::Host().guessAnswer = {2, DATATYPE(-0.5)};
    // The flag is 0 for this one command and must be 1 again afterwards, so a later command does
    // not inherit the setting.
    askUserModel = 0;
    EXPECT_EQ(DoModelCommand(kUserModelId), 0);
    EXPECT_EQ(test::Host().windows.size(), 1u);
    EXPECT_EQ(askUserModel, 1);
}

}  // namespace
}  // namespace velmora
