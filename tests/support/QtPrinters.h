#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <ostream>

// How GoogleTest prints Qt values in a failed comparison: as readable text
// instead of the bytes or characters one by one. The test targets include
// this header first, so every comparison in every test file finds it.
void PrintTo(const QString& value, std::ostream* stream);
void PrintTo(const QStringList& value, std::ostream* stream);
void PrintTo(const QByteArray& value, std::ostream* stream);
void PrintTo(const QVariant& value, std::ostream* stream);
