#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

// The search of the preferences viewer, run off the main thread over a whole
// document: the values whose key or value text holds the text (ignoring
// case), named by their key paths, with the containers above them.
class TWPropertyListSearch {
public:
    struct Result {
        QString text;
        // The matching values.
        QSet<QString> matched;
        // The matching values and every container above one.
        QSet<QString> shown;
        // The containers above matches, each before those inside it, at most kMaximumExpansions.
        QStringList expand;
    };

    static constexpr qsizetype kMaximumExpansions = 1000;

    static Result find(const QVariant& document, const QString& text);
};
