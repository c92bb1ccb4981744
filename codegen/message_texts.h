// SPDX-License-Identifier: MIT
#pragma once

/**
 * The default texts of the run's messages (the window's message labels start with them; a
 * caption file may translate them). `%s` are filled by formatMessage.
 */
namespace MessageText {
/** Arguments: prefix/suffix, line break, line break, the template from the fault on. */
inline constexpr char FieldNameNotTerminated[] =
    "Error: field name not terminated by suffix %s;%serror location in template in/after this "
    "position:%s%s";
/** Arguments: line break, the field name, line break. */
inline constexpr char FieldNameNotAvailable[] =
    "Error: field name within template not available in CSV data: %s %s %s (maybe also caused "
    "by wrong CSV separator)";
inline constexpr char NoPrefixSuffix[] =
    "Error: prefix/suffix for field value placeholders must be set!";
/** Argument: the text given as the number of records per group. */
inline constexpr char GroupSizeNotWhole[] =
    "Error: records per group must be a whole number of 0 or more (0: all in one group), not "
    "\"%s\"";
/** Arguments: the line, the field, the value, the format. */
inline constexpr char DateNotInFormat[] =
    "Error in line %d, field %s: the value \"%s\" does not match the date format \"%s\"";
/** Arguments: the line, the field, the value. */
inline constexpr char NotANumber[] = "Error in line %d, field %s: the value \"%s\" is not a number";
/** Arguments: the line, the field, the value, the lookup file. */
inline constexpr char NotALookupKey[] =
    "Error in line %d, field %s: the value \"%s\" is no key of the lookup file \"%s\"";
/** Argument: the filter as written in the template. */
inline constexpr char UnknownFilter[] =
    "Error: unknown filter or wrong arguments in placeholder %s";
/** Arguments: the conditional piece's opening placeholder. */
inline constexpr char PieceNotClosed[] = "Error: conditional piece %s is not closed";
/** Argument: the closing placeholder. */
inline constexpr char PieceCrossed[] =
    "Error: %s closes no open conditional piece (pieces must nest)";
/** Argument: the placeholder as written in the template. */
inline constexpr char UnknownOperator[] =
    "Error: unknown operator in placeholder %s (the operators are =, !=, <, <=, >, >=, ~ and "
    "in(...))";
/** Argument: the placeholder. */
inline constexpr char BadList[] =
    "Error: the list in placeholder %s is malformed (write in(A,B,C), the \")\" last)";
/** Arguments: the placeholder, what is wrong with its regular expression. */
inline constexpr char BadExpression[] =
    "Error: the regular expression in placeholder %s is not valid: %s";
/** Argument: the else placeholder. */
inline constexpr char MisplacedElse[] =
    "Error: %s is no else of an open conditional piece of its field (one else a piece)";
/** Argument: the inner loop's opening placeholder. */
inline constexpr char NestedLoop[] =
    "Error: the loop %s is inside another loop (a loop cannot hold a loop)";
/** Arguments: the placeholder, the text it would put in. */
inline constexpr char LoopText[] =
    "Error: %s would put in \"%s\", which holds a character of the prefix/suffix";
/** Arguments: the loop's opening placeholder, the most characters. */
inline constexpr char LoopTooLarge[] =
    "Error: the loop %s would make the template longer than %d characters";
/** Argument: the loop's opening placeholder. */
inline constexpr char LoopNoHeader[] =
    "Error: the loop %s goes over the header's fields, but the first line is a record (no "
    "header)";
/** Arguments: the condition of the records to take, its fault worded as a template's. */
inline constexpr char WhereFault[] = "Error in the condition of the records to take \"%s\": %s";
/** Argument: the field given to group the records by. */
inline constexpr char GroupByField[] =
    "Error: the records are to be grouped by the field \"%s\", which the header lacks";
/** Arguments: the group's header or footer, its fault worded as a template's. */
inline constexpr char GroupTextFault[] = "Error in the group header or footer \"%s\": %s";
/** Argument: a name close to the one written. */
inline constexpr char DidYouMean[] = "(did you mean %s?)";
/** Argument: the header's fields, separated by ", ". */
inline constexpr char HeaderFields[] = "The fields of the header: %s";
/** Arguments: the template editor's line, the template's fault, worded. */
inline constexpr char TemplateLine[] = "Template: line %d: %s";
/** Arguments: the lookup file as the template names it, its path. */
inline constexpr char LookupNoFile[] = "Error: lookup file %s: no such file (%s)";
/** Arguments: the lookup file, the most MiB a lookup file may hold. */
inline constexpr char LookupTooLarge[] = "Error: lookup file %s: larger than %d MiB";
/** Arguments: the lookup file, why it cannot be read. */
inline constexpr char LookupUnreadable[] = "Error: lookup file %s: %s";
/** Arguments: the lookup file, the field it lacks, the fields of its first line. */
inline constexpr char LookupNoField[] = "Error: lookup file %s: no field %s in its first line (%s)";
/** Argument: the lookup file. */
inline constexpr char LookupEmpty[] = "Error: lookup file %s: it is empty";
/**
 * Arguments: the record's line, the file name. No run says it any more (each refusal names its
 * one reason); the window keeps its label so that caption files keep their order.
 */
inline constexpr char UnsafeFileName[] =
    "Error in line %d: the file name \"%s\" is empty, absolute, holds a \"..\" part or a "
    "control character, or leads out of the folder through a symbolic link; nothing was written";
/** Arguments (these up to FileNameDot): the record's line, the file name. */
inline constexpr char FileNameEmpty[] =
    "Error in line %d: the file name \"%s\" is empty or names a folder; nothing was written";
inline constexpr char FileNameAbsolute[] =
    "Error in line %d: the file name \"%s\" is absolute; nothing was written";
inline constexpr char FileNameParent[] =
    "Error in line %d: the file name \"%s\" holds a \"..\" part; nothing was written";
inline constexpr char FileNameControl[] =
    "Error in line %d: the file name \"%s\" holds a control character; nothing was written";
inline constexpr char FileNameLink[] =
    "Error in line %d: the file name \"%s\" leads out of the folder through a symbolic link; "
    "nothing was written";
inline constexpr char FileNameTooLong[] =
    "Error in line %d: the file name \"%s\" is too long (255 bytes a part, 4095 with the "
    "folder's path); nothing was written";
inline constexpr char FileNameDot[] =
    "Error in line %d: the file name \"%s\" has a part that begins with a dot because a value "
    "is empty or made of dots; nothing was written";
/** Arguments: the record's line, the file name, the input. */
inline constexpr char FileNameIsInput[] =
    "Error in line %d: the file \"%s\" is the input \"%s\"; nothing was written";
/** Arguments: the file name, the input. */
inline constexpr char FileIsInput[] =
    "Error: the file \"%s\" is the input \"%s\"; nothing was written";
/** Arguments: the line of the record whose code was written, the system's error, worded. */
inline constexpr char FileWriteFailed[] = "Error in line %d: %s";
/** Arguments: the record's line, the file name. */
inline constexpr char FileNameNotAFile[] =
    "Error in line %d: the file name \"%s\" is a folder, or goes through a file as if it were a "
    "folder; nothing was written";
/** Argument: the file name. */
inline constexpr char FileNameTakenMeanwhile[] =
    "Error: a symbolic link or a folder came into the place of the file \"%s\" while the code "
    "was written; nothing was written";
/** Argument: the staging folder's path. */
inline constexpr char StagingFolderRemoved[] =
    "Removed the staging folder \"%s\" that a run ended before it could clean up had left";
/** Argument: the template's fault, worded. */
inline constexpr char FileNameTemplateFault[] = "Error in the file name template: %s";
/** Argument: the computed value the condition names. */
inline constexpr char WhereComputed[] =
    "Error: %s is a value the run computes as it writes code, not a field of the records: the "
    "records to take are chosen by their fields";
/** Arguments: the line, the field, the value, the type. */
inline constexpr char NotOfType[] =
    "Error in line %d, field %s: the value \"%s\" is not of the type %s";
/** Arguments: the key as given, the columns. */
inline constexpr char SqlKeyNotColumn[] =
    "The key column \"%s\" is none of the table's columns (%s)";
/** Argument: the statement. */
inline constexpr char SqlNeedsKeys[] = "The statement %s needs key columns: name them with --key "
                                       "COL,... or tick them on the Columns page";
/** Argument: the statement. */
inline constexpr char SqlNeedsNonKey[] = "The statement %s needs a column that is no key";
inline constexpr char SqlNoColumns[] = "The records have no columns to make statements of";
} // namespace MessageText
