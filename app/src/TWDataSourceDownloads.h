#pragma once

#include "TWDataSourceTable.h"

#include <memory>
#include <optional>
#include <vector>

class TWSimulatorApplication;
class TWSimulatorDataContainer;

// The downloaded-package table: one row per app-data package of the list it
// was last given, in that list's order. A reload shows the list anew; after a
// rescan only the rows of packages that came, went, moved or look different
// change (a package is known again by its folder).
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
    // Shows the list last given, row by row.
    void followRescan();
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
    struct Row {
        // Implicit, so that a list of packages fills rows.
        Row(std::shared_ptr<TWSimulatorDataContainer> package)
            : object(std::move(package))
        {
        }
        std::shared_ptr<TWSimulatorDataContainer> object;
    };

    static QString textForColumn(int column, const TWSimulatorDataContainer& package);
    static bool looksSame(const TWSimulatorDataContainer& shown, const TWSimulatorDataContainer& rescanned);

    std::optional<DataContainerList> m_downloadContainers;
    // The rows as of the last reload, so the table never sees them change under it.
    std::vector<Row> m_rows;
};
