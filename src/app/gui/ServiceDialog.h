#pragma once
// The settings and sort dialog (form "servicefrm"): the settings page
// "Параметры" and the sort page "Сортировка", chosen by its mode.

#include "app/Commands.h"
#include "app/ServiceSettings.h"

#include <QDialog>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QSlider;
class QSpinBox;
class QTabWidget;
class QTreeWidget;

namespace taven {

class CaseRemovalPage;
class Dataset;
class TDM;
class UserDialogs;

// What the opener knows of the window around the dialog.
struct ServiceContext {
    QString workingLpu;
    // The settings page: the dataset of the grid last used (null: none), and
    // what follows a change of the movement grid's fields.
    Dataset* activeDataset = nullptr;
    std::function<void()> movementFieldsChanged;
    // Opened on the column settings (the fourth page), as the statistics
    // browser's "Настройка таблицы" does.
    bool columnPage = false;
    // The organisation picked in the reference book; nothing when none.
    std::function<std::optional<QString>()> pickOrganisation;
    // The sort page: the columns of the grid to sort, and the title of the
    // column of its selected field.
    QList<SortColumn> sortColumns;
    QString selectedColumn;
};

class Tservicefrm : public QDialog {
    Q_OBJECT
public:
    Tservicefrm(TDM& dm, UserDialogs& dialogs, SettingsMode mode, ServiceContext context, QWidget* parent = nullptr);
    ~Tservicefrm() override;

    SettingsMode mode() const { return m_mode; }

    // ---- settings page
    QTreeWidget* lpuList() const { return m_lpuList; }
    // The working organisation and, beside it, the region code's box.
    QLabel* workingLpuLabel() const { return m_workingLpu; }
    QLineEdit* regionCodeBox() const { return m_regionCode; }
    void addLpu();     // "Добавить"
    void removeLpu();  // "Удалить"
    QCheckBox* defaultTick(const char* flagKey) const;
    // The text box of a default ("IndexA" ... "LpuDirectA"); null for a lookup.
    QLineEdit* defaultBox(const char* flagKey) const;
    QLineEdit* ukmpBox() const { return m_ukmp; }
    // Leaving the UKMP box: false (focus kept) when the value is refused.
    bool leaveUkmp();
    QSpinBox* monthsBox() const { return m_months; }
    QCheckBox* allowAccountEditTick() const { return m_allowAccountEdit; }
    QListWidget* columnList() const { return m_columns; }
    QTabWidget* pages() const { return m_pages; }
    // The tab "Обновление".
    CaseRemovalPage* caseRemovalPage() const { return m_removal; }
    // "Ок": stores everything; false when a value stopped it (the dialog stays open).
    bool storeSettings();

    // ---- sort page
    QListWidget* tableFields() const { return m_fields; }
    QTreeWidget* sortFields() const { return m_sortBy; }
    void moveToSort(bool descending);  // "->(Возр)" / "->(Убыв)"
    void moveBack();                   // "<-"
    void setSortAll(bool all);         // "Все" / "Выбранные"
    // "Далее": the order chosen, also when nothing was.
    SortOrder storeSort();
    bool sortAll() const;
    const std::optional<SortOrder>& sortResult() const { return m_sortResult; }

private:
    void buildSettingsPage();
    void buildSortPage();
    void fillSettings();
    void fillColumnList();
    void applyColumnVisibility();
    bool writeSettings();
    void addLpuRow(const QString& code);
    bool eventFilter(QObject* watched, QEvent* event) override;

    TDM& m_dm;
    UserDialogs& m_dialogs;
    SettingsMode m_mode;
    ServiceContext m_context;

    QTreeWidget* m_lpuList = nullptr;
    QLabel* m_workingLpu = nullptr;
    QLineEdit* m_regionCode = nullptr;
    struct DefaultControls {
        const char* flagKey;
        QCheckBox* tick = nullptr;
        QLineEdit* text = nullptr;
        QComboBox* lookup = nullptr;
    };
    std::vector<DefaultControls> m_defaults;
    QCheckBox* m_ukmpTick = nullptr;
    QLineEdit* m_ukmp = nullptr;
    QCheckBox* m_pay = nullptr;
    QCheckBox* m_anon = nullptr;
    QCheckBox* m_npp = nullptr;
    QSlider* m_blockSize = nullptr;
    QSpinBox* m_months = nullptr;
    QCheckBox* m_patronymic = nullptr;
    QComboBox* m_povtor = nullptr;
    QDateEdit* m_birthDate = nullptr;
    QComboBox* m_deleteKey = nullptr;
    QCheckBox* m_treeByYears = nullptr;
    QCheckBox* m_keepBatchOpen = nullptr;
    QCheckBox* m_allowAccountEdit = nullptr;
    QListWidget* m_columns = nullptr;
    QTabWidget* m_pages = nullptr;
    CaseRemovalPage* m_removal = nullptr;

    QListWidget* m_fields = nullptr;
    QTreeWidget* m_sortBy = nullptr;
    QComboBox* m_scope = nullptr;
    std::optional<SortOrder> m_sortResult;
};

} // namespace taven
