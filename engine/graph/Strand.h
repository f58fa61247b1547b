#pragma once
// The connected piece of the graph around one node: the nodes and cables reachable from it in
// either direction, and a short name made from the nodes' names.
#include <memory>
#include <string>
#include <vector>

class Connectable;
class Connection;

struct Strand {
    std::vector<std::shared_ptr<Connection>> connections;  // in the order the walk first crossed them
    std::vector<std::shared_ptr<Connectable>> nodes;       // in the order the walk reached them
    std::string name;

    // Names joined by "->", walking downstream from every node without inputs; descent stops once
    // the text is longer than 20 bytes.
    static std::string strandName(std::vector<std::shared_ptr<Connectable>> nodes);
    // Walks upstream before downstream, crossing each cable and entering each node once.
    static Strand forConnectable(const std::shared_ptr<Connectable>& start);
};
