#pragma once

#include "TWDataSourceTable.h"

#include <memory>
#include <optional>
#include <vector>

class TWSimulatorApplication;
class TWSimulatorDataContainer;

// The downloaded-package table: one row per app-data package of the list it
// was last given, in that list's order.
class TWDataSourceDownloads : public TWDataSourceTable {
    Q_OBJECT

public:
    using DataContainerList = std::vector<std::shared_ptr<TWSimulatorDataContainer>>;

    // The columns, as the table and the window address them.
    enum Column { NameColumn, DateColumn, InfoColumn, VersionColumn, ColumnCount };

    static std::unique_ptr<TWDataSourceDownloads> dataSourceFor(const std::shared_ptr<TWSimulatorApplication>& application);

    explicit TWDataSourceDownloads(std::optional<DataContainerList> downloadContainers, QObject* parent = nullptr);

    const std::optional<DataContainerList>& downloadContainers() const { return m_downloadContainers; }
    // Takes the application's current package list (none without an application) and posts NotifyDownloadChanged.
    void changeApplication(const std::shared_ptr<TWSimulatorApplication>& application);
    void reloadData();
    // Posts NotifyDownloadChanged; the table calls it when its selection changed.
    void tableViewSelectionDidChange();
    // The package the row shows, of the rows as of the last reload; null beyond them.
    std::shared_ptr<TWSimulatorDataContainer> packageAtRow(int row) const;
    std::optional<QString> folderAtRow(int row) const override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QString textForColumn(int column, const TWSimulatorDataContainer& package) const;

    std::optional<DataContainerList> m_downloadContainers;
    // The rows as of the last reset, so the table never sees them change under it.
    DataContainerList m_rows;
};
