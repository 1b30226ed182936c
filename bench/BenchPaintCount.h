#pragma once
// The toolkit's own paint path, measured the same way for ours and for the peer: an
// application-wide filter adds up the area of every paint event delivered to any widget.
// Included by a benchmark's Qt translation unit; installed once in main.

#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPaintEvent>

class TPaintCounter : public QObject {
public:
    TPaintCounter() { QCoreApplication::instance()->installEventFilter(this); }
    ~TPaintCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    static long long& Pixels() {
        static long long P = 0;
        return P;
    }
    static long long& Events() {
        static long long N = 0;
        return N;
    }

protected:
    bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() != QEvent::Paint) return false;
        ++Events();
        for (const QRect& R : static_cast<QPaintEvent*>(Event)->region())
            Pixels() += static_cast<long long>(R.width()) * R.height();
        return false;
    }
};

// The painted area per iteration as the run's "px" counter.
inline void CountPainted(benchmark::State& State) {
    State.counters["px"] =
        benchmark::Counter(static_cast<double>(TPaintCounter::Pixels()), benchmark::Counter::kAvgIterations);
}

// The rows a Qt item view shows, whole or in part.
inline int RowsShown(const QAbstractItemView& View) {
    int N = 0;
    QModelIndex Last;
    for (int Y = 0; Y < View.viewport()->height(); ++Y) {
        const QModelIndex I = View.indexAt(QPoint(1, Y));
        if (I.isValid() && I != Last) ++N;
        Last = I;
    }
    return N;
}
