#pragma once
// The splash window shown while the program starts: the product name, the
// version and "Загрузка...". The wait cursor is on while it is shown.

#include <QWidget>

class QLabel;

namespace taven {

class TLoadForm : public QWidget {
    Q_OBJECT
public:
    explicit TLoadForm(QWidget* parent = nullptr);
    ~TLoadForm() override;

    QString versionText() const;
    // Shows it and paints it at once.
    void showNow();

private:
    QLabel* m_version = nullptr;
    bool m_cursor = false;
};

} // namespace taven
