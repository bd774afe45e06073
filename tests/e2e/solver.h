#pragma once
// Finds moves that solve a fifteen-puzzle board: weighted A* on the sum of
// the tiles' distances from home. The solutions are not the shortest, but
// they come at once, which is all a test that plays the game needs.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <queue>
#include <unordered_map>
#include <vector>

namespace plindor::e2e {

// board[k - 1] is the piece in cell k, 0 for the gap. The result lists the
// cells to press, in order; nothing when the board cannot be solved.
inline std::optional<std::vector<int>> solve(const std::array<int, 16>& board, int weight = 3) {
    using State = std::uint64_t;
    auto pack = [](const std::array<int, 16>& b) {
        State s = 0;
        for (int i = 0; i < 16; ++i) s |= State(b[std::size_t(i)]) << (4 * i);
        return s;
    };
    auto at = [](State s, int i) { return int((s >> (4 * i)) & 0xf); };
    auto distance = [&](State s) {
        int h = 0;
        for (int i = 0; i < 16; ++i) {
            const int p = at(s, i);
            if (p) h += std::abs(i / 4 - (p - 1) / 4) + std::abs(i % 4 - (p - 1) % 4);
        }
        return h;
    };
    std::array<int, 16> sorted = board;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 16; ++i)
        if (sorted[std::size_t(i)] != i) return std::nullopt;  // not a board of pieces 1 to 15 and the gap
    std::array<int, 16> solved{};
    for (int i = 0; i < 15; ++i) solved[std::size_t(i)] = i + 1;
    const State goal = pack(solved), start = pack(board);

    struct Visit {
        State from;
        int pressed, cost;
    };
    std::unordered_map<State, Visit> seen{{start, {start, 0, 0}}};
    using Entry = std::pair<int, State>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    open.push({weight * distance(start), start});
    for (int expanded = 0; !open.empty() && expanded < 2000000; ++expanded) {
        const State s = open.top().second;
        open.pop();
        if (s == goal) {
            std::vector<int> presses;
            for (State t = s; t != start; t = seen[t].from) presses.insert(presses.begin(), seen[t].pressed);
            return presses;
        }
        int gap = 0;
        while (at(s, gap) != 0) ++gap;
        const int cost = seen[s].cost + 1;
        for (const int d : {-4, 4, -1, 1}) {
            const int cell = gap + d;
            if (cell < 0 || cell > 15 || (std::abs(d) == 1 && cell / 4 != gap / 4)) continue;
            const State tile = State(at(s, cell));
            const State next = (s & ~(State(0xf) << (4 * cell))) | (tile << (4 * gap));
            const auto found = seen.find(next);
            if (found != seen.end() && found->second.cost <= cost) continue;
            seen[next] = {s, cell + 1, cost};
            open.push({cost + weight * distance(next), next});
        }
    }
    return std::nullopt;
}

}  // namespace plindor::e2e
