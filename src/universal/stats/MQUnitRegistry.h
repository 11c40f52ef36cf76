#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>

class MQUnit;

// The process's one table of named units, filled on first use in a fixed
// order, and the two key maps between the metric and imperial systems.
class MQUnitRegistry {
public:
    static MQUnitRegistry& shared();

    std::shared_ptr<MQUnit> unitForKey(const QString& key) const;
    const QList<std::shared_ptr<MQUnit>>& units() const { return m_units; }
    // The key of a unit's partner in a system (1 metric, 2 imperial); the key itself when it has none.
    // The two maps are built on the first call.
    static QString keyForSystem(const QString& key, int system);

    MQUnitRegistry(const MQUnitRegistry&) = delete;
    MQUnitRegistry& operator=(const MQUnitRegistry&) = delete;

private:
    MQUnitRegistry();
    // Fraction and compound links form cycles (minute and second point at each other).
    ~MQUnitRegistry();

    void add(const std::shared_ptr<MQUnit>& unit);
    void addPlainUnits(int first, int count);
    void addConvertibleUnits(int first, int count);
    void addDateUnits();
    void linkCompoundUnits();
    // One shared text per reference unit key, so that units compare references cheaply.
    QString referenceText(const QString& reference);

    QHash<QString, std::shared_ptr<MQUnit>> m_byKey;
    QList<std::shared_ptr<MQUnit>> m_units;
    QSet<QString> m_references;
};
