/*
 * Turns values, strings and failures into the text the commands print, and maps a message already
 * shown back to a numeric code. The number and string functions forward to the platform's JSON
 * helpers, which gives text and JSON output one number format. The two message functions work the
 * other way: they load the program's string resources and compare, so they recognise a message
 * only while those resources still hold the wording that produced it.
 */
#include "cli/output.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "commands/fitjson.h"
#include "core/interpfits.h"
#include "core/resources.h"
#include "errors/error.h"
#include "platform/json.h"

namespace velmora::cli {

std::string Num(double v) {
    return JsonNum(v);
}

#ifndef VELMORA_DOUBLE
std::string Num(float v) {
    return JsonNum(v);
}
#endif

std::string Num(const std::optional<double>& v) {
    return JsonNum(v);
}

std::string JsonString(const std::string& s) {
    return JsonQuote(s);
}

std::string ErrorJson(const JsonError& e) {
    // This piece closes only the inner object; the outer brace is added at the end, so status can
    // land beside "error" and not inside it.
    std::string out =
        "{\"error\": {\"code\": " + (e.code < 0 ? std::string("null") : std::to_string(e.code)) +
        ", \"message\": " + JsonString(e.message) + ", \"detail\": " + JsonString(e.detail) + "}";
    if (!e.status.empty()) out += ", \"status\": " + JsonString(e.status);
    return out + "}";
}

bool ParseFaultMessage(const std::string& text, int& code, std::string& detail) {
    // The classes whose format the error dialog shows (9 and 10 are never shown, 0 shares its
    // text with the initial-guess box, 14 and 15 are the stop and the batch cancel).
    for (int c = kErrDivideByZero; c <= kErrSyntax; ++c) {
        if (c == kErrGuessCancelled || c == kErrInBatch) continue;
        // The format's literal pieces around its two %s: the model's name, then the detail.
        const std::string format = LoadString(c + 15);
        // A format "A %s B %s C" is split into "A ", " B " and " C".
        std::vector<std::string> pieces;
        std::size_t from = 0;
        for (std::size_t at; (at = format.find("%s", from)) != std::string::npos; from = at + 2)
            pieces.push_back(format.substr(from, at - from));
        pieces.push_back(format.substr(from));
        // Three pieces mean exactly two %s; the search from position 0 accepts the first piece
        // only as a prefix.
        if (pieces.size() != 3 || text.rfind(pieces[0], 0) != 0) continue;
        const std::size_t nameEnd = text.find(pieces[1], pieces[0].size());
        if (nameEnd == std::string::npos) continue;
        const std::size_t detailStart = nameEnd + pieces[1].size();
        // The length test keeps the closing piece from overlapping the middle one, and keeps the
        // unsigned subtraction for the detail's length from wrapping.
        if (text.size() < detailStart + pieces[2].size() ||
            text.compare(text.size() - pieces[2].size(), pieces[2].size(), pieces[2]) != 0)
            continue;
        code = c;
        detail = text.substr(detailStart, text.size() - pieces[2].size() - detailStart);
        return true;
    }
    return false;
}

int RefusalCode(const std::string& text) {
    static const std::pair<int, int> kRefusals[] = {
        {kStrSplineOrder, kStrSplineOrder},
        {kStrInaccurate, kStrInaccurate},
        {kStrRegressionUnsound, kStrRegressionUnsound},
        {kStrTooManyPoints, kErrTooManyPoints},
        {kStrQuadSplinePoints, kErrTooManyPoints},
    };
    // The whole text must match, with nothing before or after it.
    for (const auto& [message, code] : kRefusals)
        if (text == LoadString(message)) return code;
    return -1;
}

}  // namespace velmora::cli
