// A left-to-right tree chart drawn as absolutely positioned boxes joined by lines: the filter
// visualization page adds one box per filter node with HTree.add and draws with UpdateTree.
function HNode(id, pid, text, w, h, color, border, target) {
    this.id = id; this.pid = pid; this.text = text;
    this.w = w; this.h = h; this.color = color; this.border = border; this.target = target;
    this.children = []; this.parent = null; this.level = 0; this.x = 0; this.y = 0;
}
function HTree(name, elementId) {
    this.name = name; this.elementId = elementId; this.nodes = []; this.byId = {};
    this.config = {
        iRootOrientation: HTree.RO_LEFT, defaultNodeWidth: 150, defaultNodeHeight: 40,
        iSubtreeSeparation: 20, iSiblingSeparation: 10, linkType: 'B', useTarget: false,
        nodeFill: HTree.NF_FLAT, colorStyle: HTree.CS_LEVEL, levelColors: [], levelBorderColors: [],
        nodeColor: '#E5EBFF', nodeBorderColor: '#0066FF', linkColor: '#0066FF', selectMode: HTree.SL_SINGLE
    };
}
HTree.RO_LEFT = 3; HTree.NF_FLAT = 1; HTree.CS_LEVEL = 1; HTree.SL_SINGLE = 1;
HTree.prototype.add = function (id, pid, text, w, h, color, border, target) {
    var n = new HNode(id, pid, text, w || this.config.defaultNodeWidth, h || this.config.defaultNodeHeight,
                      color, border, target);
    this.nodes.push(n); this.byId[id] = n;
};
HTree.prototype.layout = function (n, level, next) {
    var c = this.config;
    n.level = level;
    n.x = level * (c.defaultNodeWidth + c.iSubtreeSeparation * 2);
    if (n.children.length === 0) { n.y = next.y; next.y += n.h + c.iSiblingSeparation; return; }
    for (var i = 0; i < n.children.length; ++i) this.layout(n.children[i], level + 1, next);
    n.y = (n.children[0].y + n.children[n.children.length - 1].y) / 2;
};
HTree.prototype.UpdateTree = function () {
    var c = this.config, roots = [], i, n;
    for (i = 0; i < this.nodes.length; ++i) {
        n = this.nodes[i];
        var p = this.byId[n.pid];
        if (p && p !== n) { n.parent = p; p.children.push(n); } else roots.push(n);
    }
    var next = {y: 10};
    for (i = 0; i < roots.length; ++i) this.layout(roots[i], 0, next);
    var main = document.getElementById(this.elementId);
    var svgNS = 'http://www.w3.org/2000/svg';
    var svg = document.createElementNS(svgNS, 'svg');
    svg.setAttribute('style', 'position:absolute;left:0;top:0;overflow:visible');
    svg.setAttribute('width', '1'); svg.setAttribute('height', '1');
    main.appendChild(svg);
    for (i = 0; i < this.nodes.length; ++i) {
        n = this.nodes[i];
        var fill = n.color || (c.colorStyle === HTree.CS_LEVEL && c.levelColors[n.level]) || c.nodeColor;
        var line = n.border || (c.colorStyle === HTree.CS_LEVEL && c.levelBorderColors[n.level]) || c.nodeBorderColor;
        var box = document.createElement('div');
        box.className = 'htreenode';
        box.style.left = (n.x + 10) + 'px'; box.style.top = n.y + 'px';
        box.style.width = n.w + 'px'; box.style.height = n.h + 'px';
        box.style.background = fill; box.style.border = '1px solid ' + line;
        box.textContent = n.text;
        main.appendChild(box);
        if (n.parent) {
            var path = document.createElementNS(svgNS, 'path');
            var x1 = n.parent.x + 10 + n.parent.w + 4, y1 = n.parent.y + n.parent.h / 2;
            var x2 = n.x + 10, y2 = n.y + n.h / 2, mx = (x1 + x2) / 2;
            path.setAttribute('d', c.linkType === 'B' ? 'M' + x1 + ',' + y1 + ' C' + mx + ',' + y1 + ' ' + mx + ',' + y2 +
                              ' ' + x2 + ',' + y2 : 'M' + x1 + ',' + y1 + ' L' + x2 + ',' + y2);
            path.setAttribute('stroke', c.linkColor); path.setAttribute('fill', 'none');
            svg.appendChild(path);
        }
    }
};
