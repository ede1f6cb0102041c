/*
 * Checks the warnings ExpressionWarnings gives for expressions that the parser reads differently
 * from what their writing suggests. Each row pairs an expression with fragments its warnings must
 * contain, and the rows with an empty list make sure that ordinary writing stays silent.
 */
#include "usermodel/warnings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

// Each expression with the warnings it draws: a part of each text that must appear, in order.
TEST(ExpressionWarnings, NameTheReadingTakenAndTheOtherWriting) {
    // Positions in the warnings count from 1: in "a*exp(-(x-b)^2/(2*c^2))" six characters come
    // before the minus, hence position 7.
    const struct {
        const char* expression;
        std::vector<std::string> expected;
    } cases[] = {
        {"a*exp(-(x-b)^2/(2*c^2))",
         {"position 7: \"-(x-b)^2\" is read as (-(x-b))^2, the power of the negated value; write "
          "-((x-b)^2)"}},
        {"-x^2", {"position 1: \"-x^2\" is read as (-x)^2"}},
        {"a*-b^3", {"\"-b^3\" is read as (-b)^3"}},
        {"1e+3*x", {"position 1: \"1e+3\" is read as 1e followed by +3, that is 1 + 3; write 1e3"}},
        {"2x+a", {"position 1: \"2x\" is read as the number 2, the rest of it ignored; write 2*x"}},
        {"a*x;b", {"position 4: the reader stops at \";\", and \"b\" is ignored"}},
        {"a*x &b+c", {"stops at \"&\""}},
        {"-2^2 + 1e+3", {"\"-2^2\" is read as (-2)^2", "\"1e+3\" is read as 1e"}},
        // What reads as people mean draws nothing.
        {"a*exp(-b*x)", {}},
        {"a-x^2", {}},
        {"-(x^2)", {}},
        {"1e-3*x + 2.5e3", {}},
        {"a*x;", {}},
        {"(x>2)*a != b", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        const std::vector<std::string> got = ExpressionWarnings(c.expression);
        // The sizes must agree before the loop, which uses one index for both lists; a surplus
        // warning would otherwise read past the expected ones.
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NE(got[i].find(c.expected[i]), std::string::npos) << got[i];
    }
}

}  // namespace
}  // namespace velmora
