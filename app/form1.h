// The main window: four pages of drawings in a tab control, the menus, the two-panel status bar,
// the memory of the window's position, and the three ways of quitting.
#pragma once

#include <QMainWindow>

#include <functional>

class DatabaseReader;
class PipePage;
class QAction;
class QLabel;
class QPushButton;
class TabControl;
class TableNavigator;

class Form1 : public QMainWindow
{
    Q_OBJECT
public:
    explicit Form1(QWidget *parent = nullptr);
    ~Form1() override;

    // Status panels count from 1, left to right.
    QString panelText(int panel) const;
    void setPanelText(int panel, const QString &text);

    TabControl *tabs() const { return m_tabs; }
    PipePage *pipePage() const { return m_pipePage; }
    TableNavigator *navigator(int number) const; // Data1 .. Data5
    DatabaseReader *reader() const { return m_reader; }

    // Whether the program is ending at once (File > 終了 or Esc).
    bool isEnding() const { return m_ending; }

    // How a navigator's failure to open reaches the user; a modal message box over the window
    // unless replaced (tests record the texts instead).
    using MessagePresenter = std::function<void(QWidget *owner, const QString &text)>;
    static void setMessagePresenter(MessagePresenter presenter);

    // pipe.mdb in the working folder, as the system names it; empty when that folder is gone.
    static QByteArray databasePath();
    // Every navigator has opened its table, or failed to.
    bool navigatorsOpen() const;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    void buildStatusBar();
    void addHintRegions();
    void Load();
    void openNavigators();
    void endNow();

    void FormTop_ON_Click();
    void FormTop_OFF_Click();
    void About_Click();

    DatabaseReader *m_reader;
    TabControl *m_tabs;
    PipePage *m_pipePage;
    QPushButton *m_command1;
    QLabel *m_panels[2];
    QAction *m_formTopOn = nullptr;
    QAction *m_formTopOff = nullptr;
    QPoint m_framePosition;
    bool m_opened = false;
    bool m_ending = false;
};
