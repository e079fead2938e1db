// The main window: the pages of drawings in a tab control, the menus, the two-panel status bar,
// the memory of the window's position, and the three ways of quitting.
#pragma once

#include "layout.h"

#include <QHash>
#include <QPointer>
#include <QMainWindow>

#include <functional>
#include <optional>

class DatabaseReader;
class PipePage;
class QAction;
class QLabel;
class QPushButton;
class TabControl;
class TableNavigator;
class TableWindow;

class Form1 : public QMainWindow
{
    Q_OBJECT
public:
    // `databaseFile`: the file to read, as given on the command line; empty for pipe.mdb in the
    // working directory.
    explicit Form1(const QByteArray &databaseFile = {}, QWidget *parent = nullptr);
    ~Form1() override;

    // Status panels count from 1, left to right.
    QString panelText(int panel) const;
    void setPanelText(int panel, const QString &text);

    TabControl *tabs() const { return m_tabs; }
    PipePage *pipePage() const;
    // Data1 .. Data5; a page not built yet is built first.
    TableNavigator *navigator(int number);

    // Builds the pages that are not shown yet; the window does this itself once its first frame
    // is up, or when a hidden page is asked for sooner.
    void buildHiddenPages();
    // Every page is built and every navigator has opened its table (or failed to).
    bool isReady() const { return m_ready; }

    // The whole table of `page` (counted from 0 in the order of the tabs) in a window of its own,
    // made at the first opening and shown again after; Ctrl+T and 「一覧表」 in a cell's menu open
    // the current page's.
    TableWindow *openTable(int page);
    TableWindow *tableWindow(int page) const;

    // Whether the program is ending at once (File > 終了 or Esc).
    bool isEnding() const { return m_ending; }

    // The end of a session or a termination signal: the position is stored as when the frame
    // closes the window, and the program ends.
    void endSession();
    // Stores the frame's position: when the window closes through its frame, and when the
    // session manager asks for the program's data before logging out.
    void storePosition();

    // How a navigator's failure to open reaches the user; a modal message box over the window
    // unless replaced (tests record the texts instead).
    using MessagePresenter = std::function<void(QWidget *owner, const QString &text)>;
    static void setMessagePresenter(MessagePresenter presenter);

    // The file the navigators read, as the system names it; empty when the working directory
    // no longer exists.
    QByteArray databasePath() const { return m_databasePath; }

signals:
    void ready();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    void buildStatusBar(QWidget *client);
    // Fills the page's empty widget, lays the hover regions among its controls, and takes its
    // navigators.
    void buildPage(int index);
    void takeNavigators(const PageParts &page);
    void Load();
    void openNavigators();
    void endNow();
    void startPlacer();
    bool titleBarReachable(const QRect &frame, int titleHeight) const;
    void storeTablePosition(int page);

    void FormTop_ON_Click();
    void FormTop_OFF_Click();
    void About_Click();

    const QByteArray m_databasePath;
    DatabaseReader *m_reader;
    TabControl *m_tabs = nullptr;
    QList<PageParts> m_pages;
    QList<TableNavigator *> m_navigators; // Data1 .. Data5, once their page is built
    QHash<const TableNavigator *, QString> m_failures; // what each navigator's opening said
    bool m_afterFirstFrame = false;
    bool m_ready = false;
    QLabel *m_panels[2];
    QAction *m_formTopOn = nullptr;
    QAction *m_formTopOff = nullptr;
    QPoint m_framePosition;
    bool m_innerAtDesign = false;
    std::optional<QMargins> m_frameExtents;
    bool m_opened = false;
    bool m_topmost = false;
    QList<QPointer<TableWindow>> m_tableWindows;
    bool m_ending = false;
};
