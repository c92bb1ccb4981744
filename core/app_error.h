// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <exception>

/** An error that ends a handler; carries the finished text the user is shown. */
class AppError : public std::exception {
public:
    explicit AppError(QString message)
        : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

/** A file error of the text-file layer: the short message without the file name. */
class FileError : public AppError {
public:
    explicit FileError(QString message, int code = 0)
        : AppError(std::move(message)), m_code(code) {}
    /** The system error (errno) behind it, or 0. */
    int code() const noexcept { return m_code; }

private:
    int m_code;
};
