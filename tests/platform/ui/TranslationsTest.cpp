#include "platform/ui/Translations.h"
#include <QApplication>
#include <QCalendarWidget>
#include <QFileSystemModel>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <gtest/gtest.h>

// Under an English system locale Qt's own widgets speak Czech: the calendar's months, the
// file chooser's columns and the kind of a folder.
TEST(CzechQtWidgets, QtsOwnDialogsAreCzechUnderAnEnglishLocale)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QList<QTranslator*> had = qApp->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly);
    InstallCzechTranslations(*qApp);

    QCalendarWidget calendar;
    EXPECT_EQ(calendar.locale().language(), QLocale::Czech);
    EXPECT_EQ(QLocale().toString(QDate(2026, 12, 17), QStringLiteral("d MMMM")), QStringLiteral("17 prosince"));

    QTemporaryDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("lety"));
    QFileSystemModel model;
    const QModelIndex root = model.setRootPath(dir.path());
    QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(root), 1, 5000);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Název"));
    EXPECT_EQ(model.data(model.index(0, 2, root)).toString(), QStringLiteral("Složka"));

    for (QTranslator* t : qApp->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly))
        if (!had.contains(t)) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    QLocale::setDefault(before);
}
