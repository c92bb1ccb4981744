// SPDX-License-Identifier: MIT
#pragma once

#include "codegen/value_steps.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <optional>
#include <vector>

/**
 * What the opening mark of a conditional piece asks of its field's value: that it is not empty
 * (?NAME), or a comparison (?NAME=TEXT, ?NAME|lower~^mr, ?NAME in(A,B)). The filters written
 * before the operator act on the value compared; the run's own value steps never do.
 */
struct PieceCondition {
    enum class Op {
        Filled,         ///< not empty (after the filters)
        Equal,          ///< =TEXT: the same characters
        NotEqual,       ///< !=TEXT
        Less,           ///< <TEXT: as numbers when both are numbers, else by code points
        LessOrEqual,    ///< <=TEXT
        Greater,        ///< >TEXT
        GreaterOrEqual, ///< >=TEXT
        Matches,        ///< ~REGEX: the expression matches somewhere in the value
        OneOf,          ///< in(A,B,C): equal to one of the list
    };
    Op op = Op::Filled;
    ValueChain filters;
    /** The right side with its escapes undone; the list's items; the expression as written. */
    QStringList operands;
    bool operator==(const PieceCondition&) const = default;
};

/** Why a condition could not be read (the field itself is looked up by the caller). */
enum class ConditionFault { None, BadFilter, UnknownOperator, BadList };

/**
 * Splits what follows the ? or ! of an opening mark into its field as written (returned) and
 * its condition. The field ends at the first "|" or operator; the filters run up to the operator
 * (their arguments may hold operator characters); the right side is the rest. `fault` tells why
 * the rest could not be read; the field is returned all the same.
 */
QStringView splitCondition(QStringView text, PieceCondition& condition, ConditionFault& fault);

/**
 * Where the operator of `text` (what follows a ? or !) begins as splitCondition reads it, past
 * the field and its filters; text.size() when there is none.
 */
qsizetype conditionOperatorAt(QStringView text);

/**
 * A condition ready for records: its expression compiled once, its operands also as UTF-8.
 * Copies share the compiled expression; testing does not change it.
 */
class PieceTest {
public:
    explicit PieceTest(PieceCondition condition);
    /** Empty when the condition can be tested; else the expression's fault, worded by Qt. */
    QString fault() const;

    /** The texts a test is worked out in, kept by the caller from record to record. */
    struct Scratch {
        std::array<QString, 2> filtered;
        QString decoded;
    };
    /**
     * Whether `value` meets the condition. Throws ValueFilterError from a filter, and
     * RecordTooLargeError from one that would make the value longer than `limit`.
     */
    bool holds(QStringView value, qsizetype limit, Scratch& scratch) const;
    /** The same for the UTF-8 `value` (valid, as records are); decodes only when it must. */
    bool holdsUtf8(QByteArrayView value, qsizetype limit, Scratch& scratch) const;
    bool operator==(const PieceTest& other) const { return m_condition == other.m_condition; }
    /**
     * A copy with an expression of its own, compiled again, for another thread: threads that
     * match with one shared expression contend for its reference count at every match.
     */
    PieceTest separateCopy() const { return PieceTest(m_condition); }

private:
    bool holdsFiltered(QStringView value) const;
    /** Whether the expression matches; `validUtf16`: no unpaired surrogate, no look needed. */
    bool matches(QStringView value, bool validUtf16) const;

    PieceCondition m_condition;
    QRegularExpression m_expression;
    std::vector<QByteArray> m_operandsUtf8;
};

/**
 * Compares two texts that both read as decimal numbers ([+-]digits[.digits]) by their values,
 * digit by digit: -1, 0 or 1. Nothing when either is no number.
 */
std::optional<int> compareNumbers(QStringView a, QStringView b);
std::optional<int> compareNumbers(QByteArrayView a, QByteArrayView b);

/** Compares two texts by their Unicode code points (not UTF-16 units): -1, 0 or 1. */
int compareCodePoints(QStringView a, QStringView b);
