// SPDX-License-Identifier: MIT
// The filter table: a row per filter, pointing at the functions of its family. It lives apart
// from the steps' own code so that the families include the steps' types and nothing includes
// back.
#include "codegen/value_steps.h"

#include "codegen/case_filters.h"
#include "codegen/date_filter.h"
#include "codegen/decimal_filter.h"
#include "codegen/digest_filters.h"
#include "codegen/escape_filters.h"
#include "codegen/lookup_filter.h"
#include "codegen/replace_filter.h"
#include "codegen/sql_filters.h"
#include "codegen/text_filters.h"
#include "codegen/url_filter.h"

namespace {

// The filters' table; their functions are in the files of their families.

using namespace valuefilters;

// Growth: generous bounds, in UTF-8 bytes.
template <qsizetype Times, qsizetype Plus> std::pair<qsizetype, qsizetype> grows(const ValueStep&) {
    // The factor comes first, the constant second, so grows<2, 4> allows a 10-byte value 2 * 10 +
    // 4 = 24 bytes. A factor of 3 leaves room for URL encoding, where one byte can become three,
    // as a blank becomes %20. The step goes unread because these bounds are the same whatever the
    // filter's arguments; the parameter is there so that each instantiation fits the same growth
    // field as functions such as replaceGrowth and filledGrowth, which rows name when a fixed pair
    // is not enough.
    return {Times, Plus};
}

constexpr auto Kept = RunSteps::Kept;
// Shared by the rows that quote or escape for a target language, from sql and ident to url, so
// that they agree on which of the run's steps they replace. raw names AllReplaced instead, and a
// row that names no runSteps gets the default of FilterRow.
constexpr auto Quoting = RunSteps::QuotingReplaced;

// clang-format off
constexpr FilterRow Filters[] = {
    {.name = "upper", .kind = StepKind::Upper, .text = casedText, .units = casedUnits,
     .growth = grows<3, 0>, .utf8 = caseUtf8,
     .caption = "upper — capital letters", .captionKey = "LabelCaptionFilterUpper"},
    {.name = "lower", .kind = StepKind::Lower, .text = casedText, .units = casedUnits,
     .growth = grows<3, 0>, .utf8 = caseUtf8,
     .caption = "lower — small letters", .captionKey = "LabelCaptionFilterLower"},
    {.name = "trim", .kind = StepKind::Trim, .text = trimText, .growth = grows<1, 0>,
     .utf8 = trimUtf8,
     .caption = "trim — drop blanks at both ends", .captionKey = "LabelCaptionFilterTrim"},
    {.name = "default", .kind = StepKind::Default, .texts = 1, .text = defaultText,
     .units = defaultUnits, .growth = defaultGrowth, .menuArgs = "(«»)",
     .caption = "default(TEXT) — TEXT when the value is empty",
     .captionKey = "LabelCaptionFilterDefault"},
    {.name = "replace", .kind = StepKind::Replace, .texts = 2, .text = replaceText,
     .units = replaceUnits, .growth = replaceGrowth, .menuArgs = "(«»,)",
     .caption = "replace(FIND,REPLACE) — every FIND as REPLACE",
     .captionKey = "LabelCaptionFilterReplace"},
    {.name = "left", .kind = StepKind::Left, .number = true, .text = leftText,
     .growth = grows<1, 0>, .menuArgs = "(«3»)",
     .caption = "left(N) — the first N characters", .captionKey = "LabelCaptionFilterLeft"},
    {.name = "right", .kind = StepKind::Right, .number = true, .text = rightText,
     .growth = grows<1, 0>, .menuArgs = "(«3»)",
     .caption = "right(N) — the last N characters", .captionKey = "LabelCaptionFilterRight"},
    {.name = "pad", .kind = StepKind::Pad, .number = true, .text = padText, .units = filledUnits,
     .growth = filledGrowth, .menuArgs = "(«10»)",
     .caption = "pad(N) — blanks after it up to N characters",
     .captionKey = "LabelCaptionFilterPad"},
    {.name = "zfill", .kind = StepKind::Zfill, .number = true, .text = zfillText,
     .units = filledUnits, .growth = filledGrowth, .menuArgs = "(«5»)",
     .caption = "zfill(N) — zeros before the digits up to N characters",
     .captionKey = "LabelCaptionFilterZfill"},
    {.name = "date", .kind = StepKind::Date, .texts = 2, .text = dateText, .growth = dateGrowth,
     .utf8 = dateUtf8, .menuArgs = "(«dd.MM.yyyy,yyyy-MM-dd»)",
     .caption = "date(IN,OUT) — a date read in format IN, written in format OUT",
     .captionKey = "LabelCaptionFilterDate"},
    {.name = "decimal", .kind = StepKind::Decimal, .text = decimalText, .growth = grows<1, 0>,
     .caption = "decimal — a number with a decimal point, no thousands marks",
     .captionKey = "LabelCaptionFilterDecimal"},
    {.name = "sql", .kind = StepKind::Sql, .texts = 2, .leftOut = 1, .optionalText = true, .runSteps = Quoting,
     .accepts = sqlAccepts, .prepare = sqlPrepare, .text = sqlLiteralText, .units = sqlUnits, .growth = sqlGrowth,
     .utf8 = sqlUtf8,
     .caption = "sql — an SQL literal: text quoted, a number as it is, NULL when empty",
     .captionKey = "LabelCaptionFilterSql"},
    {.name = "ident", .kind = StepKind::Ident, .texts = 1, .optionalText = true,
     .runSteps = Quoting, .accepts = identAccepts, .text = identText, .units = identUnits,
     .growth = grows<2, 4>,
     .caption = "ident — an SQL name in quotes (ident(mysql), ident(mssql))",
     .captionKey = "LabelCaptionFilterIdent"},
    {.name = "html", .kind = StepKind::Html, .runSteps = Quoting, .text = htmlText,
     .units = htmlUnits, .growth = grows<6, 0>,
     .caption = "html — escaped for HTML", .captionKey = "LabelCaptionFilterHtml"},
    {.name = "xml", .kind = StepKind::Xml, .runSteps = Quoting, .text = xmlText,
     .units = xmlUnits, .growth = grows<6, 0>,
     .caption = "xml — escaped for XML", .captionKey = "LabelCaptionFilterXml"},
    {.name = "json", .kind = StepKind::Json, .runSteps = Quoting, .text = jsonText,
     .units = jsonUnits, .growth = grows<6, 0>,
     .caption = "json — the inside of a JSON string", .captionKey = "LabelCaptionFilterJson"},
    {.name = "c", .kind = StepKind::C, .runSteps = Quoting, .text = cText, .units = cUnits,
     .growth = grows<6, 0>,
     .caption = "c — the inside of a C string", .captionKey = "LabelCaptionFilterC"},
    {.name = "url", .kind = StepKind::Url, .runSteps = Quoting, .text = urlText,
     .units = urlUnits, .growth = grows<3, 0>,
     .caption = "url — encoded for a URL", .captionKey = "LabelCaptionFilterUrl"},
    {.name = "md5", .kind = StepKind::Md5, .text = digestText, .units = digestUnits,
     .growth = digestGrowth, .utf8 = digestUtf8,
     .caption = "md5 — the MD5 digest of the value, in hex", .captionKey = "LabelCaptionFilterMd5"},
    {.name = "sha1", .kind = StepKind::Sha1, .text = digestText, .units = digestUnits,
     .growth = digestGrowth, .utf8 = digestUtf8,
     .caption = "sha1 — the SHA-1 digest of the value, in hex",
     .captionKey = "LabelCaptionFilterSha1"},
    {.name = "sha256", .kind = StepKind::Sha256, .text = digestText, .units = digestUnits,
     .growth = digestGrowth, .utf8 = digestUtf8,
     .caption = "sha256 — the SHA-256 digest of the value, in hex",
     .captionKey = "LabelCaptionFilterSha256"},
    {.name = "uuid", .kind = StepKind::Uuid, .text = digestText, .units = digestUnits,
     .growth = digestGrowth, .utf8 = digestUtf8,
     .caption = "uuid — a UUID made from the value, the same on every run",
     .captionKey = "LabelCaptionFilterUuid"},
    // No UTF-8 form: one would make a second random UUID where the text form makes its own.
    {.name = "uuid4", .kind = StepKind::Uuid4, .text = digestText, .units = digestUnits,
     .growth = digestGrowth,
     .caption = "uuid4 — a new random UUID, whatever the value",
     .captionKey = "LabelCaptionFilterUuid4"},
    {.name = "lookup", .kind = StepKind::Lookup, .texts = 4, .leftOut = 1,
     .accepts = lookupAccepts, .text = lookupText, .growth = lookupGrowth,
     .menuArgs = "(«codes.csv,CODE,NAME»)",
     .caption = "lookup(FILE,KEY,VALUE,DEFAULT) — the VALUE field of FILE's row whose KEY is the "
                "value",
     .captionKey = "LabelCaptionFilterLookup"},
    {.name = "raw", .runSteps = RunSteps::AllReplaced,
     .caption = "raw — the value as it is, none of the run's steps",
     .captionKey = "LabelCaptionFilterRaw"},
};
// clang-format on

// Only the order is checked here: a sanitizer's build cannot compare function pointers while it
// compiles. That each row has its functions the tests check.
constexpr bool inKindOrder() {
    // Row i must hold the kind i places after Upper: row 0 is Upper, row 1 is Lower, and so on.
    // The bound i + 1 leaves out the last row, which has no kind to compare. A row without a kind
    // anywhere earlier fails here too, since an empty kind equals no StepKind; that catches a
    // filter added below raw.
    for (std::size_t i = 0; i + 1 < std::size(Filters); ++i)
        if (Filters[i].kind != StepKind(std::size_t(StepKind::Upper) + i))
            return false;
    // The last row must be one without a kind, as raw is: it is found by its name and has no step
    // function. filterRowOf() relies on this when it leaves the last row out of its range.
    return !Filters[std::size(Filters) - 1].kind;
}
// Stops the build when a row is moved, missing from the middle or put after raw, because
// filterRowOf() would then hand out another filter's functions without any sign of it. To add a
// filter, put its StepKind and its row at the same position in both lists, before raw.
static_assert(inKindOrder(), "a filter's row stands at its kind's place; raw comes last");

} // namespace

// The whole table in kind order, raw included, so a caller going through it must allow for a row
// with no kind and no text function. The span points at a constant array that lives as long as the
// program, so it and pointers to its rows may be kept.
std::span<const FilterRow> filterRows() {
    // The span takes its length from the array's type, so a new row needs no count changed here.
    return Filters;
}

// Finds the row by position instead of searching, which is right only while the order checked
// above holds. The result is null for a kind outside the table, and raw's row is never returned,
// since no kind stands for it.
const FilterRow* filterRowOf(StepKind kind) {
    // The subtraction is unsigned: a kind before Upper does not go negative but wraps round to a
    // huge number.
    const auto at = std::size_t(kind) - std::size_t(StepKind::Upper);
    // Both tests are needed. With 25 rows, Lookup gives at = 23, and 24 < 25 finds its row; at =
    // 24 would be raw, and 25 < 25 refuses it. For a kind one before Upper, at is the largest
    // std::size_t, so at + 1 wraps to 0 and passes the second test; only the comparison with Upper
    // keeps that index from being used. A kind added at the end of StepKind without a row gets
    // null here.
    return kind >= StepKind::Upper && at + 1 < std::size(Filters) ? &Filters[at] : nullptr;
}
