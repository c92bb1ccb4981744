// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

class MessageCatalog;

/** What a file question asks for. */
enum class FileKind { Records, Template, Code };

/** The file types a file question offers for `kind`, in the catalog's words, "All files" last. */
QStringList fileFilters(const MessageCatalog& messages, FileKind kind);
