#!/usr/bin/python3
"""The Mapnik peer of bench_network_draw: renders the links and nodes of a data file from a memory
datasource into an image of the given size, each link in the colour and width of its legend classes
(one rule a class pair) and each node as a filled circle in its class colour. Only the render is
timed; prints the best of the runs in milliseconds.

    network_draw_mapnik.py DATA WIDTH HEIGHT REPEATS

DATA holds lines "L c w x1 y1 x2 y2 ..." (colour class, width class, polyline) and "N c x y", then
"C r g b" ten colours and "W w" ten widths, world coordinates equal to pixel coordinates.
"""
import sys
import time

import mapnik


def main():
    data, width, height, repeats = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    links, nodes, colours, widths = [], [], [], []
    with open(data) as lines:
        for line in lines:
            p = line.split()
            if p[0] == "L":
                links.append((int(p[1]), int(p[2]), [float(v) for v in p[3:]]))
            elif p[0] == "N":
                nodes.append((int(p[1]), float(p[2]), float(p[3])))
            elif p[0] == "C":
                colours.append("rgb(%s,%s,%s)" % (p[1], p[2], p[3]))
            elif p[0] == "W":
                widths.append(p[1])
    rules = []
    for c, colour in enumerate(colours):
        for w, stroke in enumerate(widths):
            rules.append('<Rule><Filter>[c] = %d and [w] = %d</Filter>'
                         '<LineSymbolizer stroke="%s" stroke-width="%s"/></Rule>' % (c, w, colour, stroke))
    node_rules = ['<Rule><Filter>[c] = %d</Filter><MarkersSymbolizer fill="%s" stroke="%s" stroke-width="1" '
                  'width="7" height="7" allow-overlap="true" ignore-placement="true"/></Rule>' % (c, colour, colour)
                  for c, colour in enumerate(colours)]
    style = ('<Map background-color="white"><Style name="links">%s</Style><Style name="nodes">%s</Style></Map>'
             % ("".join(rules), "".join(node_rules)))
    m = mapnik.Map(width, height)
    mapnik.load_map_from_string(m, style)
    context = mapnik.Context()
    link_source = mapnik.MemoryDatasource()
    for i, (c, w, xy) in enumerate(links):
        feature = mapnik.Feature(context, i)
        feature.geometry = mapnik.Geometry.from_wkt(
            "LINESTRING(" + ",".join("%r %r" % (xy[k], xy[k + 1]) for k in range(0, len(xy), 2)) + ")")
        feature["c"] = c
        feature["w"] = w
        link_source.add_feature(feature)
    node_source = mapnik.MemoryDatasource()
    for i, (c, x, y) in enumerate(nodes):
        feature = mapnik.Feature(context, i)
        feature.geometry = mapnik.Geometry.from_wkt("POINT(%r %r)" % (x, y))
        feature["c"] = c
        node_source.add_feature(feature)
    for name, source in (("links", link_source), ("nodes", node_source)):
        layer = mapnik.Layer(name)
        layer.datasource = source
        layer.styles.append(name)
        m.layers.append(layer)
    m.zoom_to_box(mapnik.Box2d(0, 0, width, height))
    best = float("inf")
    for _ in range(repeats):
        image = mapnik.Image(width, height)
        start = time.perf_counter()
        mapnik.render(m, image)
        best = min(best, time.perf_counter() - start)
    print("%.3f" % (best * 1000.0))


if __name__ == "__main__":
    main()
