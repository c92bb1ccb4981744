// SPDX-License-Identifier: MIT
#include "app/file_filters.h"

#include "app/message_catalog.h"
#include "sheets/record_file.h"

// Builds the list of filters for a file question from the catalog's texts: the entries for the
// kind asked for come first, and the one for all files closes the list.
QStringList fileFilters(const MessageCatalog& messages, FileKind kind) {
    QStringList filters;
    switch (kind) {
    case FileKind::Records:
        // A format whose label has no text in the catalog is left out.
        for (const RecordFormat* format : recordFormats())
            if (const auto filter = messages.textNamed(QLatin1String(format->filterLabel())))
                filters << *filter;
        break;
    case FileKind::Template:
        filters << messages.text(Message::FilterTemplates);
        break;
    case FileKind::Code:
        for (const Message filter : {Message::FilterSql, Message::FilterJson, Message::FilterHtml})
            filters << messages.text(filter);
        break;
    }
    filters << messages.text(Message::FilterAll); // whatever the type, any file can be chosen
    return filters;
}
