#pragma once

#include <QLayout>
#include <QList>
#include <QRect>

// Controls placed by hand that keep their distances to the edges of their
// parent they are anchored to: anchored to one edge a control moves with it,
// anchored to two opposite edges it stretches. The layout works by the
// change of its rectangle, so a control moved or sized by other code between
// two passes keeps what that code did. It neither reparents nor shows the
// controls it holds. laidOut() follows every pass that changed the size.
class AnchorLayout : public QLayout
{
    Q_OBJECT
public:
    explicit AnchorLayout(QWidget *parent, QSize startSize);
    ~AnchorLayout() override;

    void anchor(QWidget *control, Qt::Edges edges);

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

signals:
    void laidOut();

private:
    struct Entry {
        QLayoutItem *item;
        Qt::Edges edges;
    };
    QList<Entry> mEntries;
    QSize mLastSize;
};
