// The About box: the series and program titles, the standards the tables follow, the version,
// and a link to the project's web page.
#pragma once

#include <QDialog>

class QLabel;

class Form2 : public QDialog
{
    Q_OBJECT
public:
    explicit Form2(QWidget *owner = nullptr);

    static QString linkAddress();
    // The standards the tables follow, as the box lists them.
    static QStringList standards();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // A click on either element of the Label13 array.
    void Label13_Click();

    QLabel *m_link; // Label13(7)
};
