#pragma once

#include <QByteArray>
#include <QString>

class QTextDocument;

// Reads Rich Text Format into a text document: groups, paragraphs (\par),
// line breaks (\line), tabs (\tab), bold, italic and underline (\b \i \ul and
// their off forms, \plain), font size (\fs), colour (\cf with the colour
// table), Unicode (\uN with \ucN) and hex escapes (\'hh in the document's
// code page). Destinations that hold no body text (font and style tables,
// document information, pictures, \* groups, ...) are skipped. Any input is
// safe: an unterminated group ends with the data, stray bytes are dropped.
namespace RtfReader {

// Replaces the document's content. Returns false (leaving the document
// empty) when the data is not RTF at all: it must start with "{\rtf".
bool read(const QByteArray &rtf, QTextDocument *document);

// The same, as plain text (tests, diagnostics).
QString toPlainText(const QByteArray &rtf);

} // namespace RtfReader
