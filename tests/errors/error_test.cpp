/*
 * Follows a fault from the record to the screen: how an ErrorInfo is filled, how ErrorMessageText
 * turns it into a sentence, and when ErrorHandle shows that sentence on the host or holds it back.
 * Make builds records directly, so the text and handler tests can try classes without provoking
 * real faults. Handler tests read the calls and messages recorded by the shared test host, and the
 * global batchMode decides which way ErrorHandle goes.
 */
#include "errors/error.h"
#include "core/errorreport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/curvefit.h"
#include "core/resources.h"
#include "errors/checkedmath.h"
#include "support/fixture.h"

namespace velmora {
namespace {

TEST(ErrorInfo, DefaultIsClassZeroWithoutModelAndWithEmptyDetail) {
    const ErrorInfo e;
    EXPECT_EQ(e.code, 0);
    EXPECT_EQ(e.modelId, -1);
    // Looks at the whole array, not just the first character, so stale bytes after the terminator
    // would be found too.
    for (char c : e.detail) EXPECT_EQ(c, 0);
}

// The detail array keeps nine characters and a terminator at index 9, so "1234567890" loses its
// last digit and an empty text stays empty.
TEST(ErrorInfo, DetailIsCutToNineCharacters) {
    struct Case {
        const char* in;
        const char* kept;
    };
    const Case cases[] = {
        {"", ""},
        {"log", "log"},
        {"123456789", "123456789"},
        {"1234567890", "123456789"},
        {"a much longer detail text", "a much lo"},
    };
    for (const Case& c : cases) {
        ErrorInfo e;
        // Fills all nine places first. If a shorter text did not end the string properly, "log"
        // would then read as "logvious!".
        e.SetDetail("previous!");
        e.SetDetail(c.in);
        EXPECT_STREQ(e.detail, c.kept) << c.in;
        EXPECT_EQ(e.detail[9], 0);
    }
}

TEST(ErrorInfo, ThrowErrorRecordsClassModelDetailAndThrowSite) {
    // The ThrowError call stands two lines below this one. The offset has to change with any line
    // added or removed between them.
    const unsigned line = __LINE__ + 2;
    try {
        ThrowError(kErrDiverged, "somewhere long", 504);
    } catch (const ErrorInfo& e) {
        EXPECT_EQ(e.code, kErrDiverged);
        EXPECT_EQ(e.modelId, 504);
        // "somewhere long" is cut after nine characters, which happens to be the end of the first
        // word.
        EXPECT_STREQ(e.detail, "somewhere");
        EXPECT_EQ(e.where.line(), line);
        EXPECT_NE(std::strstr(e.where.file_name(), "error_test.cpp"), nullptr);
        // Leaving here keeps the failure after the try block for the one case in which nothing was
        // thrown.
        return;
    }
    ADD_FAILURE() << "nothing thrown";
}

// Takes plain ints and narrows them to the 16-bit fields, which spares the callers the casts. The
// detail is cut to nine characters as usual.
ErrorInfo Make(int code, int modelId, const char* detail) {
    ErrorInfo e;
    e.code = static_cast<int16_t>(code);
    e.modelId = static_cast<int16_t>(modelId);
    e.SetDetail(detail);
    return e;
}

TEST(ErrorMessageText, FillsTheClassFormatWithModelNameThenDetail) {
    // Classes 1 to 13 carry two %s: the text holds the model's name before the detail.
    for (int code = 1; code <= 13; ++code) {
        // A model's name is the string numbered 500 above its id: 538 finds its name at 1038, as
        // 504 does at 1004.
        const std::string text = ErrorMessageText(Make(code, 538, "dtl"));
        // A "%s" left in the text would mean that one of the two insertions did not happen.
        EXPECT_EQ(text.find("%s"), std::string::npos) << code;
        const auto name = text.find(LoadString(1038));
        const auto detail = text.find("dtl");
        ASSERT_NE(name, std::string::npos) << text;
        ASSERT_NE(detail, std::string::npos) << text;
        EXPECT_LT(name, detail) << text;
    }
}

// A fault the status flags found carries no function: the message names the arithmetic, never
// empty parentheses.
TEST(ErrorMessageText, AFaultWithoutAFunctionNamesTheArithmetic) {
    for (int code = 1; code <= 13; ++code) {
        const std::string text = ErrorMessageText(Make(code, 504, ""));
        EXPECT_EQ(text.find("()"), std::string::npos) << text;
    }
    // Compares the whole sentence, so a change to the wording or to the name's place in it shows
    // up here. The same class with the detail "exp" puts it in parentheses instead.
    EXPECT_EQ(
        ErrorMessageText(Make(kErrOverflow, 504, "")),
        "Overflow in the " + LoadString(1004) +
            " model: a result exceeded the range of floating-point numbers (a product, sum or quotient).");
    EXPECT_NE(ErrorMessageText(Make(kErrOverflow, 504, "exp")).find("(exp)"), std::string::npos);
}

TEST(ErrorMessageText, NoModelLeavesTheNameEmpty) {
    const std::string withName = ErrorMessageText(Make(kErrSingularity, 500, "log"));
    const std::string without = ErrorMessageText(Make(kErrSingularity, -1, "log"));
    // The two texts may differ by just the length of the name of model 500, which shows that the
    // rest of the sentence keeps its length.
    EXPECT_EQ(withName.size() - without.size(), LoadString(1000).size());
    EXPECT_NE(without.find("log"), std::string::npos);
}

TEST(ErrorHandle, LogarithmOfNegativeNumberNamesModelAndFunction) {
    try {
        checked::log(-2.385);
        ADD_FAILURE() << "nothing thrown";
    } catch (ErrorInfo& e) {
        e.modelId = 504;  // as the fit routine stamps it
        ErrorHandle(e);
        EXPECT_EQ(e.code, kErrDomain);
    }
    auto& h = test::Host();
    // Stops the test when no dialog was shown, since taking the last element of an empty message
    // list below would be undefined.
    ASSERT_EQ(h.count("errorDialog"), 1);
    const std::string& shown = h.messages.back();
    // The dialog text must equal what ErrorMessageText gives for the same class, model and detail,
    // so the handler adds nothing of its own.
    EXPECT_EQ(shown, ErrorMessageText(Make(kErrDomain, 504, "log")));
    EXPECT_NE(shown.find(LoadString(1004)), std::string::npos);
    EXPECT_NE(shown.find("log"), std::string::npos);
}

TEST(ErrorHandle, BatchMarksTheErrorAndShowsNothing) {
    batchMode = 1;
    for (int code : {kErrOverflow, kErrDiverged, kErrMemory, kErrGuessCancelled}) {
        ErrorInfo e = Make(code, 504, "exp");
        ErrorHandle(e);
        // In batch mode the class itself is overwritten, so a caller can tell that a fault
        // happened but no longer which one. Even a cancelled guess is marked this way.
        EXPECT_EQ(e.code, kErrInBatch) << code;
    }
    EXPECT_FALSE(test::Host().saw("errorDialog"));
}

// Outside batch mode the record keeps its class and the dialog is still left out, unlike the
// domain fault above.
TEST(ErrorHandle, GuessCancelledIsNeverShown) {
    ErrorInfo e = Make(kErrGuessCancelled, 504, "");
    ErrorHandle(e);
    EXPECT_EQ(e.code, kErrGuessCancelled);
    EXPECT_FALSE(test::Host().saw("errorDialog"));
}

}  // namespace
}  // namespace velmora
