#include "trace/TraceJunction.h"

#include "trace/EndpointIndex.h"
#include "trace/TraceGeometry.h"
#include "trace/TraceInk.h"
#include "trace/TraceOptions.h"
#include "trace/TracePolyline.h"
#include "trace/TraceResult.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Two ends continue each other from this angle on: a fork when both others do.
constexpr double kForkAngle = 2.0 * kTracePi / 3.0;
// The score of two ends whose direction points coincide (1e30 as a single-precision value).
constexpr double kUnscoredPair = 1.0000000150474662e30;
// A stem is at most this many times the widest end segment at its junction.
constexpr double kStemLengthFactor = 4.0;
// A stub is joined over with force when the two lines are this much wider and longer than it.
constexpr double kStubWidthFactor = 1.2;
constexpr double kStubLengthFactor = 2.5;
// Two strokes crossing at a shallow angle run as one stroke over a stretch, which thinning leaves
// as a bridge between two forks, longer than a stem: up to about the sum of the widths over the
// sine of the angle. Beyond this length two forks are taken as unrelated.
constexpr double kMostBridgeLength = 250.0;
// The halves of a stroke across the bridge continue each other within 15 degrees of straight.
constexpr double kBridgeContinuation = 165.0 * kTracePi / 180.0;
// A stem that meets its bar at a shallow angle runs in the bar's ink for up to about the sum of
// the widths over the sine of the angle: at most this far it is carried on to the bar's line.
constexpr double kMostStemReach = 250.0;
// Only a stem this close to the bar's direction runs far in the bar's ink.
constexpr double kMostShallowStem = 30.0 * kTracePi / 180.0;
// A thin line crossing the stroke of a crossing bridge continues across it within 30 degrees of
// straight: its short piece to a crossing close by leans, as both crossings pull its ends aside.
constexpr double kCrossingContinuation = 150.0 * kTracePi / 180.0;
// A stem or bar half whose end segment is shorter is not taken for a straight line.
constexpr double kLeastStemRun = 20.0;
// How far a vertex of a straight stem or bar may lie off its end line: the pixel grid.
constexpr double kStemStraightness = 1.0;
// How far off the ink a pixel centre may be for the carried stem still to run on the ink.
constexpr double kStemInkReach = 1.0;

double Cross(double ax, double ay, double bx, double by)
{
    return ax * by - ay * bx;
}

bool NamesJunction(const JunctionEnd* link, const TraceJunction* junction)
{
    return link && link->junction == junction;
}

// The end point and direction point of the record's end.
void EndDirection(JunctionEnd* record, Point3d& end, Point3d& direction)
{
    record->primitive->selectedEnd = record->end;
    record->primitive->GetEndDirection(end, direction);
}

bool IsUsable(const JunctionEnd* record)
{
    return record && record->primitive && !record->primitive->IsDegenerate();
}

// The record of the polyline's other end.
JunctionEnd* FarRecord(const JunctionEnd* record)
{
    const TracePolyline* p = record->primitive;
    return record->end == 0 ? p->endJunction : p->startJunction;
}

// The junction's ends when it has exactly three, all usable.
bool ThreeUsableEnds(const TraceJunction& junction, JunctionEnd* ends[3])
{
    int n = 0;
    for (JunctionEnd* r = junction.firstEnd; r; r = r->next) {
        if (n == 3 || !IsUsable(r))
            return false;
        ends[n++] = r;
    }
    return n == 3;
}

// The two ends other than the given one of a junction of three.
void OtherTwo(JunctionEnd* const ends[3], const JunctionEnd* skip, JunctionEnd* out[2])
{
    int n = 0;
    for (int i = 0; i < 3; ++i) {
        if (ends[i] != skip)
            out[n++] = ends[i];
    }
}

double DistanceFromLine(const Point3d& p, const Point3d& a, const Point3d& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    return length > 0.0 ? std::fabs(Cross(dx, dy, p.x - a.x, p.y - a.y)) / length : 0.0;
}

// Which side of the line a-b the point lies on: -1, 0 or 1.
int SideOfLine(const Point3d& p, const Point3d& a, const Point3d& b)
{
    const double cross = Cross(b.x - a.x, b.y - a.y, p.x - a.x, p.y - a.y);
    return (cross > 1e-9) - (cross < -1e-9);
}

// Whether the polyline runs straight from its end for as far as a stem may be carried: a long end
// segment, and no vertex within that reach farther than a pixel from its line. A piece of a curve
// turns at its vertices and its end line leads off it.
bool IsStraightEnd(const TracePolyline& p, bool atStart)
{
    const TraceVertex* e = atStart ? p.First() : p.Last();
    const TraceVertex* d = atStart ? e->next : e->prev;
    const double dx = d->x - e->x, dy = d->y - e->y;
    const double length = std::hypot(dx, dy);
    if (length < kLeastStemRun)
        return false;
    double along = 0.0;
    for (const TraceVertex* v = d; v != e && along <= kMostStemReach; v = atStart ? v->next : v->prev) {
        if (std::fabs(Cross(dx, dy, v->x - e->x, v->y - e->y)) > kStemStraightness * length)
            return false;
        const TraceVertex* previous = atStart ? v->prev : v->next;
        along += std::hypot(v->x - previous->x, v->y - previous->y);
    }
    return true;
}

} // namespace

// The three ends of a junction as they were before any join.
struct TeeEnds {
    JunctionEnd* record[3] = {nullptr, nullptr, nullptr};
    TracePolyline* primitive[3] = {nullptr, nullptr, nullptr};
    Point3d end[3], direction[3];
    bool straight[3] = {false, false, false};

    explicit TeeEnds(const TraceJunction& junction)
    {
        JunctionEnd* ends[3];
        if (!ThreeUsableEnds(junction, ends))
            return;
        for (int i = 0; i < 3; ++i) {
            record[i] = ends[i];
            primitive[i] = ends[i]->primitive;
            EndDirection(ends[i], end[i], direction[i]);
            straight[i] = IsStraightEnd(*primitive[i], ends[i]->end == 0);
        }
    }
};

int StraightestPair(JunctionEnd* const pairs[4][2])
{
    int best = 0;
    double bestAngle = -1.0;
    for (int i = 0; i < 4; ++i) {
        const double angle = EndAngle(pairs[i][0], pairs[i][1]);
        if (angle > bestAngle) {
            bestAngle = angle;
            best = i;
        }
    }
    return best;
}

double EndAngle(JunctionEnd* a, JunctionEnd* b)
{
    Point3d pa, da, pb, db;
    EndDirection(a, pa, da);
    EndDirection(b, pb, db);
    return AngleBetween(da.x - pa.x, da.y - pa.y, db.x - pb.x, db.y - pb.y);
}

// ---- JunctionPairList ----

bool JunctionPairList::Insert(JunctionPair* pair)
{
    const auto shares = [pair](const JunctionPair* other) {
        return other->a == pair->a || other->a == pair->b || other->b == pair->a || other->b == pair->b;
    };
    JunctionPair** link = &first_;
    while (*link && (*link)->score <= pair->score) {
        if (shares(*link))
            return false;
        link = &(*link)->next;
    }
    pair->next = *link;
    *link = pair;
    return true;
}

void JunctionPairList::Clear()
{
    while (JunctionPair* p = first_) {
        first_ = p->next;
        delete p;
    }
}

// ---- TraceJunction ----

void TraceJunction::AddEnd(JunctionEnd* record)
{
    record->next = firstEnd;
    firstEnd = record;
}

void TraceJunction::ReleaseEnds()
{
    while (JunctionEnd* r = firstEnd) {
        firstEnd = r->next;
        r->primitive = nullptr;
    }
}

int TraceJunction::EndCount() const
{
    int n = 0;
    for (const JunctionEnd* r = firstEnd; r; r = r->next)
        ++n;
    return n;
}

bool TraceJunction::IsSkipped(const JunctionEnd* record) const
{
    const TracePolyline* p = record->primitive;
    if (!p || p->IsDegenerate())
        return true;
    return p->IsSingleSegment() && NamesJunction(p->startJunction, this) && NamesJunction(p->endJunction, this);
}

void TraceJunction::ReleaseEnd(JunctionEnd* record, TraceResult& result, int& counter)
{
    TracePolyline* p = record->primitive;
    if (!p)
        return;
    record->primitive = nullptr;
    if (p->merged)
        return;
    JunctionEnd*& own = record->end == 0 ? p->startJunction : p->endJunction;
    const JunctionEnd* other = record->end == 0 ? p->endJunction : p->startJunction;
    if (other) {
        own = nullptr; // it waits for its other junction
        return;
    }
    index->HandOver(result, p);
    ++counter;
}

int TraceJunction::HandOverIfFree(TracePolyline* joined, TraceResult& result)
{
    if (joined->startJunction || joined->endJunction)
        return 0;
    index->HandOver(result, joined);
    return 1;
}

JunctionEnd* TraceJunction::FindStem()
{
    JunctionEnd* ends[3];
    int n = 0;
    for (JunctionEnd* r = firstEnd; r; r = r->next) {
        if (n == 3 || !IsUsable(r))
            return nullptr;
        ends[n++] = r;
    }
    if (n < 3)
        return nullptr;
    JunctionEnd* shortest = nullptr;
    double shortestLength = 0.0;
    double widest = 0.0;
    for (JunctionEnd* r : ends) {
        widest = std::max(widest, EndSegmentWidth(*r->primitive, r->end));
        if (!r->primitive->HasTwoVertices())
            continue;
        const double length = r->primitive->GetLength();
        if (!shortest || length < shortestLength) {
            shortest = r;
            shortestLength = length;
        }
    }
    widest = std::max(widest, static_cast<double>(TraceSettings.i_ConDis));
    if (shortest && shortestLength <= kStemLengthFactor * widest)
        return shortest;
    return nullptr;
}

// Two strokes that cross at a shallow angle: thinning leaves the stretch where their inks run
// together as a bridge from a fork of three ends here to a fork of three ends at another junction.
// The bridge is taken for such a crossing when each end here runs on straight across the bridge
// into an end there, on the other side of the bridge, so that the two strokes swap sides over it.
// Two strokes that touch and part again on the same sides are no crossing and are left alone.
JunctionEnd* TraceJunction::FindCrossingBridge()
{
    JunctionEnd* here[3];
    if (!ThreeUsableEnds(*this, here))
        return nullptr;
    double angle1 = 0.0, angle2 = 0.0;
    for (JunctionEnd* bridge : here) {
        JunctionEnd* far = FarRecord(bridge);
        JunctionEnd* there[3];
        if (!far || !far->junction || far->junction == this || !ThreeUsableEnds(*far->junction, there))
            continue;
        if (bridge->primitive->GetLength() > kMostBridgeLength || ClassifyAround(bridge, angle1, angle2) != 1
            || far->junction->ClassifyAround(far, angle1, angle2) != 1)
            continue;
        JunctionEnd* arms[2];
        JunctionEnd* farArms[2];
        OtherTwo(here, bridge, arms);
        OtherTwo(there, far, farArms);
        if (arms[0]->primitive == bridge->primitive || arms[1]->primitive == bridge->primitive
            || farArms[0]->primitive == bridge->primitive || farArms[1]->primitive == bridge->primitive)
            continue;
        double widest = EndSegmentWidth(*bridge->primitive, bridge->end);
        for (JunctionEnd* r : {arms[0], arms[1], farArms[0], farArms[1]})
            widest = std::max(widest, EndSegmentWidth(*r->primitive, r->end));
        // Across the bridge, each end line passes the other end within the two half widths that
        // the forks lie off the strokes, and a pixel and a half of the skeleton's rounding.
        const double reach = widest + 1.5;
        Point3d bridgeEnd, bridgeFar, ignored;
        EndDirection(bridge, bridgeEnd, ignored);
        EndDirection(far, bridgeFar, ignored);
        const auto side = [&](JunctionEnd* r) {
            Point3d end, direction;
            EndDirection(r, end, direction);
            return SideOfLine(direction, bridgeEnd, bridgeFar);
        };
        // Whether two ends continue each other across the bridge, swapping sides. A leaning pair
        // is taken for a thin line crossing the bridge's stroke whose piece beyond runs to a crossing
        // close by: both crossings pull its ends aside, so the short piece leans and its end line
        // misses the other end; both ends then lie near the line through the two direction points,
        // which spans the crossing. Such a line crosses steeply, so the bridge is no longer than a
        // stem; over a longer one, two stubs at its ends may line up without being one line.
        const bool steepCrossing = bridge->primitive->GetLength() <= kStemLengthFactor * widest;
        const auto continues = [&](JunctionEnd* a, JunctionEnd* b, bool leaning) {
            if (leaning && !steepCrossing)
                return false;
            const double leastAngle = leaning ? kCrossingContinuation : kBridgeContinuation;
            if (EndAngle(a, b) < leastAngle || side(a) == 0 || side(a) == side(b))
                return false;
            Point3d pa, da, pb, db;
            EndDirection(a, pa, da);
            EndDirection(b, pb, db);
            if (leaning)
                return DistanceFromLine(pa, da, db) <= reach && DistanceFromLine(pb, da, db) <= reach;
            return DistanceFromLine(pb, pa, da) <= reach && DistanceFromLine(pa, pb, db) <= reach;
        };
        // The pairing that the join across a stem takes: the straightest pair and the other two.
        JunctionEnd* combos[4][2] = {
            {arms[0], farArms[0]}, {arms[0], farArms[1]}, {arms[1], farArms[0]}, {arms[1], farArms[1]}};
        const int best = StraightestPair(combos);
        JunctionEnd* const* other = combos[3 - best];
        if (continues(combos[best][0], combos[best][1], false)
            && (continues(other[0], other[1], false) || continues(other[0], other[1], true)))
            return bridge;
    }
    return nullptr;
}

int TraceJunction::ClassifyAround(JunctionEnd* stem, double& angle1, double& angle2)
{
    JunctionEnd* others[2] = {nullptr, nullptr};
    int n = 0;
    for (JunctionEnd* r = firstEnd; r && n < 2; r = r->next) {
        if (r != stem)
            others[n++] = r;
    }
    if (n < 2)
        return 3;
    angle1 = EndAngle(others[0], stem);
    angle2 = EndAngle(others[1], stem);
    if (angle1 >= kForkAngle && angle2 >= kForkAngle)
        return 1;
    if (angle1 < kForkAngle && angle2 < kForkAngle)
        return 2;
    const double between = EndAngle(others[0], others[1]);
    return between > angle1 && between > angle2 ? 2 : 3;
}

double TraceJunction::Reach() const
{
    double widest = 0.0;
    for (const JunctionEnd* r = firstEnd; r; r = r->next) {
        if (IsUsable(r))
            widest = std::max(widest, EndSegmentWidth(*r->primitive, r->end));
    }
    return widest;
}

int TraceJunction::JoinRecords(JunctionEnd* first, JunctionEnd* second, TraceResult& result, double reach)
{
    if (!IsUsable(first) || !IsUsable(second))
        return 0;
    TracePolyline* a = first->primitive;
    TracePolyline* b = second->primitive;
    a->selectedEnd = first->end;
    b->selectedEnd = second->end;
    auto* joined = static_cast<TracePolyline*>(a->JoinAtEnd(b, true, index->Ink(), reach));
    if (!joined)
        return -2;
    index->Hold(joined);
    index->Retire(a);
    index->Retire(b);
    return HandOverIfFree(joined, result);
}

int TraceJunction::JoinAroundStem(JunctionEnd* stem, TraceResult& result)
{
    JunctionEnd* others[2] = {nullptr, nullptr};
    int n = 0;
    for (JunctionEnd* r = firstEnd; r && n < 2; r = r->next) {
        if (r != stem)
            others[n++] = r;
    }
    if (n < 2 || !IsUsable(others[0]) || !IsUsable(others[1]))
        return 0;
    TracePolyline* p = others[0]->primitive;
    TracePolyline* q = others[1]->primitive;
    TracePolyline* s = stem->primitive;
    const double a = EndSegmentWidth(*p, others[0]->end);
    const double c = EndSegmentWidth(*q, others[1]->end);
    const double e = s->First()->startWidth;
    const double f = s->GetLength();
    if (!(kStubWidthFactor * e < a && kStubWidthFactor * e < c && kStubLengthFactor * f < p->GetLength()
          && kStubLengthFactor * f < q->GetLength()))
        return 0;

    const int handed = JoinRecords(others[0], others[1], result, Reach());
    if (handed < 0)
        return -2;
    JunctionEnd*& own = stem->end == 0 ? s->startJunction : s->endJunction;
    const JunctionEnd* other = stem->end == 0 ? s->endJunction : s->startJunction;
    stem->primitive = nullptr;
    if (other)
        own = nullptr;
    else
        index->Destroy(s);
    return handed;
}

int TraceJunction::JoinAcrossStem(TraceJunction* other, JunctionEnd* stemHere, JunctionEnd* stemThere,
                                  TraceResult& result)
{
    const auto othersOf = [](TraceJunction* j, JunctionEnd* stem, JunctionEnd* out[2]) {
        int n = 0;
        for (JunctionEnd* r = j->firstEnd; r && n < 2; r = r->next) {
            if (r != stem)
                out[n++] = r;
        }
        return n == 2;
    };
    JunctionEnd* here[2];
    JunctionEnd* there[2];
    if (!othersOf(this, stemHere, here) || !othersOf(other, stemThere, there))
        return 0;
    JunctionEnd* q = here[0];
    JunctionEnd* s = here[1];
    JunctionEnd* p = there[0];
    JunctionEnd* t = there[1];
    for (JunctionEnd* r : {q, s, p, t}) {
        if (!IsUsable(r))
            return 0;
    }
    TracePolyline* stemLine = stemHere->primitive;
    double alphaQ = 0, alphaS = 0, alphaP = 0, alphaT = 0;
    const int k1 = ClassifyAround(stemHere, alphaQ, alphaS);
    const int k2 = other->ClassifyAround(stemThere, alphaP, alphaT);

    int count = 0;
    JunctionEnd* joins[2][2] = {{nullptr, nullptr}, {nullptr, nullptr}};
    const auto release = [&](JunctionEnd* r, TraceJunction* owner) { owner->ReleaseEnd(r, result, count); };
    bool keepStem = false;
    if (k1 == 2 || k2 == 2) {
        keepStem = true;
        joins[0][0] = q, joins[0][1] = s;
        joins[1][0] = p, joins[1][1] = t;
    } else if (k1 == 1 && k2 == 1) {
        JunctionEnd* combos[4][2] = {{q, p}, {q, t}, {s, p}, {s, t}};
        const int best = StraightestPair(combos);
        joins[0][0] = combos[best][0], joins[0][1] = combos[best][1];
        joins[1][0] = combos[3 - best][0], joins[1][1] = combos[3 - best][1];
    } else {
        JunctionEnd* m = nullptr;
        JunctionEnd* nEnd = nullptr;
        if (k1 == 1 && k2 == 3) {
            nEnd = alphaP >= alphaT ? p : t;
            m = EndAngle(q, nEnd) >= EndAngle(s, nEnd) ? q : s;
        } else if (k1 == 3 && k2 == 1) {
            m = alphaQ >= alphaS ? q : s;
            nEnd = EndAngle(p, m) >= EndAngle(t, m) ? p : t;
        } else {
            m = alphaQ >= alphaS ? q : s;
            nEnd = alphaP >= alphaT ? p : t;
        }
        release(m == q ? s : q, this);
        release(nEnd == p ? t : p, other);
        joins[0][0] = m, joins[0][1] = nEnd;
    }

    if (keepStem) {
        stemLine->startJunction = nullptr;
        stemLine->endJunction = nullptr;
        index->HandOver(result, stemLine);
        ++count;
    }
    stemHere->primitive = nullptr;
    stemThere->primitive = nullptr;
    if (!keepStem) {
        stemLine->startJunction = nullptr;
        stemLine->endJunction = nullptr;
        index->Destroy(stemLine);
    }
    const double reach = std::max(Reach(), other->Reach());
    for (auto& join : joins) {
        if (!join[0])
            continue;
        const int handed = JoinRecords(join[0], join[1], result, reach);
        if (handed < 0)
            return -2;
        count += handed;
    }
    other->ForgetMergedEnds();
    return count;
}

int TraceJunction::BuildPairs(JunctionPairList& pairs)
{
    if (!firstEnd)
        return 1;
    try {
        for (JunctionEnd* p = firstEnd; p && p->next; p = p->next) {
            if (IsSkipped(p))
                continue;
            Point3d p1, d1;
            EndDirection(p, p1, d1);
            for (JunctionEnd* q = p->next; q; q = q->next) {
                if (IsSkipped(q) || (q->primitive == p->primitive && p->primitive->IsSingleSegment()))
                    continue;
                Point3d p2, d2;
                EndDirection(q, p2, d2);
                const double dx = d1.x - d2.x;
                const double dy = d1.y - d2.y;
                double score = kUnscoredPair;
                if (dx * dx + dy * dy >= 1e-30) {
                    score = (std::fabs(Cross(d1.x - p1.x, d1.y - p1.y, d2.x - p1.x, d2.y - p1.y))
                             + std::fabs(Cross(d1.x - p2.x, d1.y - p2.y, d2.x - p2.x, d2.y - p2.y)))
                            / std::sqrt(dx * dx + dy * dy);
                }
                auto* pair = new JunctionPair{p->primitive, q->primitive, p->end, q->end, score, nullptr};
                if (!pairs.Insert(pair))
                    delete pair;
            }
        }
    } catch (const std::bad_alloc&) {
        pairs.Clear();
        return -2;
    }
    return 0;
}

int TraceJunction::JoinPairs(JunctionPairList& pairs, TraceResult& result)
{
    int count = 0;
    const double reach = Reach();
    for (JunctionPair* pair = pairs.First(); pair; pair = pair->next) {
        if (pair->a->merged || pair->b->merged)
            continue;
        pair->a->selectedEnd = pair->endA;
        pair->b->selectedEnd = pair->endB;
        auto* joined = static_cast<TracePolyline*>(pair->a->JoinAtEnd(pair->b, false, index->Ink(), reach));
        if (!joined) {
            pairs.Clear();
            return -2;
        }
        index->Hold(joined);
        index->Retire(pair->a);
        index->Retire(pair->b);
        count += HandOverIfFree(joined, result);
    }
    return count;
}

int TraceJunction::SettleEnds(TraceResult& result, bool keepUnjoined)
{
    int count = 0;
    for (JunctionEnd* r = firstEnd; r; r = r->next) {
        TracePolyline* q = r->primitive;
        if (!q)
            continue;
        if (q->merged) {
            r->primitive = nullptr;
        } else if (NamesJunction(q->startJunction, this) && NamesJunction(q->endJunction, this)) {
            JunctionEnd* otherRecord = q->startJunction == r ? q->endJunction : q->startJunction;
            otherRecord->primitive = nullptr;
            r->primitive = nullptr;
            index->HandOver(result, q);
            ++count;
        } else if (!keepUnjoined) {
            // Another stroke met it here and bent it.
            if (EndCount() > 1)
                q->LayEndOnItsRun(r->end, reach);
            ReleaseEnd(r, result, count);
        }
    }
    return count;
}

// A T: the bar's two halves were joined straight through and the stem is left. The stem's end
// lies where thinning forked, off the bar's line by up to half the bar's width and, where the stem
// comes in at a shallow angle, short of it by the whole stretch where the two inks run together.
// The stem is carried on along its own line to the bar's line when that stretch is ink.
void TraceJunction::CarryStemToBar(const TeeEnds& ends, const JunctionPair* joined)
{
    const TraceInk* ink = index->Ink();
    if (!ink || !ends.primitive[0] || !joined)
        return;
    int stem = -1;
    for (int i = 0; i < 3; ++i) {
        if (ends.primitive[i] != joined->a && ends.primitive[i] != joined->b)
            stem = stem < 0 ? i : 3;
    }
    if (stem < 0 || stem > 2 || ends.record[stem]->primitive != ends.primitive[stem]
        || ends.primitive[stem]->merged)
        return;
    const int j = (stem + 1) % 3, k = (stem + 2) % 3;
    if (ends.primitive[j] == ends.primitive[k] || !ends.primitive[j]->merged || !ends.primitive[k]->merged)
        return;
    TracePolyline* p = ends.primitive[stem];
    const bool atStart = ends.record[stem]->end == 0;
    TraceVertex* endVertex = atStart ? p->First() : p->Last();
    const TraceVertex* inner = atStart ? endVertex->next : endVertex->prev;
    const Point2d e(endVertex->x, endVertex->y), d(inner->x, inner->y);
    if (!ends.straight[stem] || !ends.straight[j] || !ends.straight[k])
        return;
    const Point2d barJ(ends.direction[j].x, ends.direction[j].y), barK(ends.direction[k].x, ends.direction[k].y);
    const double barAngle = AngleBetween(ends.direction[j].x - ends.end[j].x, ends.direction[j].y - ends.end[j].y,
                                         ends.direction[k].x - ends.end[k].x, ends.direction[k].y - ends.end[k].y);
    const double stemAngle = AngleBetween(e.x - d.x, e.y - d.y, barK.x - barJ.x, barK.y - barJ.y);
    const double meetAngle = std::min(stemAngle, kTracePi - stemAngle);
    if (barAngle < kBridgeContinuation || meetAngle > kMostShallowStem)
        return;
    Point2d meet;
    if (!IntersectTraceLines(d, e, barJ, barK, kTraceLinesInfinite, meet))
        return;
    // Ahead of the stem's end, between the ends of the bar's halves, and on the ink.
    const double ahead = (meet.x - e.x) * (e.x - d.x) + (meet.y - e.y) * (e.y - d.y);
    const double reach = TracePointDistance(e, meet);
    const double along = (meet.x - barJ.x) * (barK.x - barJ.x) + (meet.y - barJ.y) * (barK.y - barJ.y);
    const double barLength2 = (barK.x - barJ.x) * (barK.x - barJ.x) + (barK.y - barJ.y) * (barK.y - barJ.y);
    if (ahead <= 0.0 || reach < 0.5 || reach > kMostStemReach || along <= 0.0 || along >= barLength2
        || !ink->Along(e, meet, kStemInkReach))
        return;
    endVertex->x = meet.x;
    endVertex->y = meet.y;
}

void TraceJunction::ForgetMergedEnds()
{
    for (JunctionEnd* r = firstEnd; r; r = r->next) {
        if (r->primitive && r->primitive->merged)
            r->primitive = nullptr;
    }
}

int TraceJunction::Process(TraceResult& result)
{
    const int handed = ProcessEnds(result);
    ForgetMergedEnds();
    return handed;
}

int TraceJunction::ProcessEnds(TraceResult& result)
{
    if (!firstEnd)
        return 0;
    if (!firstEnd->next) {
        int ignored = 0;
        ReleaseEnd(firstEnd, result, ignored);
        return 0;
    }
    if (JunctionEnd* stem = FindStem()) {
        TracePolyline* s = stem->primitive;
        JunctionEnd* far = stem->end == 0 ? s->endJunction : s->startJunction;
        if (far && far->junction && far->junction != this && far->junction->FindStem() == far)
            return JoinAcrossStem(far->junction, stem, far, result);
        const int r = JoinAroundStem(stem, result);
        if (r != 0)
            return r;
    }
    if (JunctionEnd* bridge = FindCrossingBridge()) {
        JunctionEnd* far = FarRecord(bridge);
        return JoinAcrossStem(far->junction, bridge, far, result);
    }

    JunctionPairList pairs;
    int count = 0;
    const TeeEnds before(*this);
    reach = Reach();
    for (const bool keepUnjoined : {true, false}) {
        const int built = BuildPairs(pairs);
        if (built == -2)
            return -2;
        if (built == 1)
            return count;
        const int joined = JoinPairs(pairs, result);
        if (joined < 0)
            return -2;
        if (keepUnjoined)
            CarryStemToBar(before, pairs.First());
        count += joined + SettleEnds(result, keepUnjoined);
        pairs.Clear();
    }
    return count;
}
