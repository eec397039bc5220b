#include <QApplication>
#include <QMessageBox>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Тавен"));
    QMessageBox::information(nullptr, QStringLiteral("Тавен"),
                             QStringLiteral("Не удается установить соединение с базой "));
    return 1;
}
