#include "core/resources.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "errors/types.h"

namespace velmora {
namespace {

// The printf conversions of a format, "%%" excluded ("%s%s", "%d", "%ld").
std::vector<std::string> Conversions(const std::string& format) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        std::size_t j = i + 1;
        if (j < format.size() && format[j] == '%') {
            i = j;
            continue;
        }
        while (j < format.size() && std::string("-+ #0123456789.lh").find(format[j]) != std::string::npos)
            ++j;
        out.push_back(format.substr(i, j - i + 1));
        i = j;
    }
    return out;
}

// Every message box of the resource module: caption and text, with the readers' limits
// (a caption is read into 30 bytes, a text into 256).
struct BoxCase {
    int caption, text;
};
const BoxCase kBoxes[] = {
    {9, 1},   {9, 8},   {3, 2},   {3, 4},   {3, 5},   {3, 6},   {3, 7},   {10, 11}, {12, 13}, {14, 15},
    {29, 30}, {31, 32}, {33, 34}, {35, 36}, {37, 38}, {39, 40}, {41, 42}, {41, 43}, {41, 44}, {45, 46},
    {47, 48}, {49, 50}, {53, 54}, {53, 55}, {56, 57}, {62, 61}, {63, 64}, {65, 66}, {67, 68}, {69, 70},
};

TEST(ResourceStrings, EveryMessageBoxHasCaptionAndTextWithinTheirBuffers) {
    for (const BoxCase& b : kBoxes) {
        const std::string caption = LoadString(b.caption), text = LoadString(b.text);
        EXPECT_FALSE(caption.empty()) << b.caption;
        EXPECT_FALSE(text.empty()) << b.text;
        EXPECT_LE(caption.size(), 29u) << b.caption;
        EXPECT_LE(text.size(), 255u) << b.text;
    }
    // Texts shown as they stand carry no conversions; 57 takes the dialog's error code.
    for (int id : {1, 8, 11, 13, 15, 30, 32, 34, 44, 46, 48, 50, 52, 55, 61, 64, 66, 68, 70})
        EXPECT_TRUE(Conversions(LoadString(id)).empty()) << id;
    EXPECT_EQ(Conversions(LoadString(57)), std::vector<std::string>{"%ld"});
    EXPECT_LE(LoadString(57).size(), 49u);
    EXPECT_FALSE(LoadString(52).empty());
    EXPECT_LE(LoadString(52).size(), 99u);
}

TEST(ResourceStrings, PlotFailureTextsAndTitleLineExist) {
    for (int id : {58, 59, 60}) {
        EXPECT_FALSE(LoadString(id).empty()) << id;
        EXPECT_LE(LoadString(id).size(), 254u) << id;
    }
    EXPECT_FALSE(LoadString(10000).empty());
    EXPECT_LE(LoadString(10000).size(), 39u);  // the data information dialog reads 40 bytes
}

TEST(ResourceStrings, ErrorFormatsTakeModelNameThenDetail) {
    // Classes 1 to 13; 0, 14 and 15 share their ids with boxes shown as they stand.
    for (int code = 1; code <= 13; ++code) {
        const std::string format = LoadString(code + 15);
        EXPECT_EQ(Conversions(format), (std::vector<std::string>{"%s", "%s"})) << code;
        EXPECT_LE(format.size(), 199u) << code;
    }
}

TEST(ResourceStrings, ModelNamesFitTheirBuffers) {
    for (int id = 500; id <= 538; ++id) {
        const std::string name = LoadString(id + 500);
        EXPECT_FALSE(name.empty()) << id;
        EXPECT_LE(name.size(), 29u) << id;  // read into 30 bytes by the error dialog
        EXPECT_TRUE(Conversions(name).empty()) << id;
    }
}

TEST(ResourceStrings, DisplayNamesAreUniqueShortAndThePolynomialTakesItsDegree) {
    std::set<std::string> titles;
    for (int id = 500; id <= 538; ++id) {
        if (id == 502) continue;
        const std::string name = LoadString(id + 1000);
        EXPECT_FALSE(name.empty()) << id;
        EXPECT_LE(name.size(), 29u) << id;
        EXPECT_TRUE(Conversions(name).empty()) << id;
        EXPECT_TRUE(titles.insert(name).second) << "duplicate title " << name;
    }
    const std::string poly = LoadString(1502);
    ASSERT_EQ(Conversions(poly), std::vector<std::string>{"%d"});
    EXPECT_TRUE(titles.insert("3rd degree Polynomial Fit").second);
    for (int degree = 4; degree <= 19; ++degree) {
        char buf[64];
        std::snprintf(buf, sizeof buf, poly.c_str(), degree);
        EXPECT_LE(std::string(buf).size(), 29u) << buf;
        EXPECT_TRUE(titles.insert(buf).second) << "duplicate title " << buf;
    }
    EXPECT_EQ(std::string(), LoadString(1539));
}

TEST(ProgramStrings, SavePromptFamiliesAndModelDescriptions) {
    EXPECT_EQ(ProgramString(1), "has been changed. \n Save file before closing?");
    EXPECT_EQ(ProgramString(304), "Exponential Models");
    EXPECT_EQ(ProgramString(308), "Sigmoidal (S-shaped) Models");
    EXPECT_EQ(ProgramString(500), "Linear Regression,  y=a+bx");
    EXPECT_EQ(ProgramString(538), "Exponential Association (3), y=a(b-exp(-cx))");
    for (int id = 304; id <= 309; ++id) EXPECT_FALSE(ProgramString(id).empty()) << id;
    for (int id = kFirstModel; id <= kLastModel; ++id) {
        EXPECT_FALSE(ProgramString(id).empty()) << id;
        EXPECT_LE(ProgramString(id).size(), 54u) << id;  // the status text holds 55 bytes
    }
    // Numbers without a string (the other commands' status texts are their registry rows').
    for (int id : {0, 2, 303, 310, 462, 463, 499, 539}) EXPECT_EQ(ProgramString(id), "") << id;
}

}  // namespace
}  // namespace velmora
