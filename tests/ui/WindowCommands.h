#pragma once

#include "generation/Raster.h"
#include "generation/Seeds.h"
#include "generation/Subdivide.h"
#include "tests/ui/FormFixture.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMenu>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <cstdint>
#include <optional>

// The picture that Create Tesvel makes of these seeds.
inline tesvel::Raster expectedRaster(const tesvel::SeedColors& seeds) {
    tesvel::Raster raster(200, 100);
    std::int32_t count = 0;
    tesvel::generate(raster, seeds, count, {});
    return raster;
}

// The window driven through its menu and keys, as a person does.
class WindowCommandsTest : public FormFixture {
protected:
    QWindow* window() { return form().windowHandle(); }

    static QMenu* openMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

    static QStringList entries(const QMenu* menu) {
        QStringList texts;
        for (const QAction* action : menu->actions()) {
            if (!action->isSeparator()) {
                texts << action->text();
            }
            if (const QMenu* submenu = action->menu()) {
                for (const QString& text : entries(submenu)) {
                    texts << action->text() + "/" + text;
                }
            }
        }
        return texts;
    }

    // A right click where the window system puts it, at `at` in the widget or its middle.
    QMenu* rightClick(QWidget* widget, std::optional<QPoint> at = std::nullopt) {
        const QPoint point = widget->mapTo(&form(), at.value_or(widget->rect().center()));
        QTest::mouseClick(window(), Qt::RightButton, {}, point);
        return openMenu();
    }

    // A key as the window system sends it to the active window.
    QMenu* press(int key, Qt::KeyboardModifiers modifiers = {}) {
        EXPECT_TRUE(activateForm());
        QTest::keyClick(window(), static_cast<Qt::Key>(key), modifiers);
        return openMenu();
    }

    // Opens the menu with a right click on the picture and clicks the entry with this text, or
    // for "Set colour/Top left…" the entry of that submenu.
    void fromMenu(const QString& path) {
        QMenu* menu = rightClick(form().Image1);
        ASSERT_NE(menu, nullptr) << "no menu";
        for (const QString& text : path.split('/')) {
            const QList<QAction*> actions = menu->actions();
            const auto found = std::ranges::find(actions, text, &QAction::text);
            ASSERT_NE(found, actions.end()) << "no entry " << path.toStdString();
            QAction* action = *found;
            ASSERT_TRUE(action->isEnabled()) << text.toStdString();
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            if (QMenu* submenu = action->menu()) {
                ASSERT_TRUE(QTest::qWaitFor([&] { return openMenu() == submenu; }))
                    << "the submenu opens";
                menu = submenu;
            }
        }
        EXPECT_EQ(openMenu(), nullptr) << "the menu closes";
    }

    static QImage clipboardImage() { return QGuiApplication::clipboard()->image(); }
    static QString clipboardText() { return QGuiApplication::clipboard()->text(); }
};
