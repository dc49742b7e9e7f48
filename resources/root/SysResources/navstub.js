
// Rollover buttons. The generated part before this text, in the same function, has defined tr,
// reg, evs, turn_over and turn_off and the variables clicked, gtype, selstate and loc; it calls
// writeButton once per button, which works because function declarations are usable before
// their text. The buttons' event attributes reach those functions through quorNav, the one name
// the bars put into the page's scope.
// Selected state:
//
// This file serves bars with a Selected state. Those without one run navstub2.js, which is made
// from this file when the program root is assembled, leaving out each part from a
// "Selected state:" line to its "Selected state ends" line.
// Such a bar's generated part has also defined pick when clicks move the selection, and the
// button of the page being shown starts in the Selected state.
// Selected state ends

// Where the bar's HTML goes. A script the parser runs where it meets it writes with
// document.write; one that runs later (defer, async, inserted by another script) cannot, so its
// HTML is held and put in front of its script element when the bar is whole (navFlush). The held
// text lives on the function: the statements of this text run only after the writing is done.
function navWrite(html) {
  html = navGuard(html);
  if (!navWrite.held) {
    var script = document.currentScript || null;
    if (document.readyState == "loading" && (!script || (!script.async && !script.defer))) {
      document.write(html);
      return;
    }
    navWrite.held = { script: script, html: "" };
  }
  navWrite.held.html += html;
}

function navFlush() {
  var held = navWrite.held;
  navWrite.held = null;
  if (!held) return;
  var body = document.body;
  if (held.script && body && body.contains(held.script)) held.script.insertAdjacentHTML("beforebegin", held.html);
  else if (body) body.insertAdjacentHTML("afterbegin", held.html);  // a script in the head
}

// The bar's table, rows, cells, links and pictures carry their whole layout in style attributes
// whose declarations are all !important, weightier than any rule of the page's: whatever the page
// gives every table, cell, link or picture (a width of 100 %, padding and borders, another box
// model, a place in a flex or grid layout, a transform on hover), the bar keeps the size and the
// shape it has on a bare page. The kinds of element the bar is made of, and a cell's alignment
// and offset, as they are written here.
function navLayout(kind, align, offset, width, height) {
  var box = "margin:0;min-width:0;max-width:none;min-height:0;max-height:none;box-sizing:content-box;float:none;" +
      "transform:none;flex:none;position:static;background:none;box-shadow:none;";
  var styles = {
    // The table keeps to its own size also as an item of a flex or grid layout.
    table: box + "align-self:flex-start;justify-self:start;width:auto;height:auto;padding:0;border:0;display:table;" +
        "table-layout:auto;border-collapse:separate;border-spacing:" + offset + "px;",
    tbody: "display:table-row-group;height:auto;background:none;box-shadow:none;transform:none;",
    tr: "display:table-row;height:auto;background:none;box-shadow:none;transform:none;",
    td: box + "width:auto;height:auto;padding:0 0 0 " + Math.max(offset, 0) + "px;border:0;display:table-cell;" +
        "vertical-align:middle;line-height:0;text-indent:0;text-align:" + (align || "left") + ";",
    a: box + "width:auto;height:auto;padding:0;border:0;display:inline-block;vertical-align:top;line-height:0;",
    img: box + "width:" + width + "px;height:" + height + "px;padding:0;border:0;display:block;object-fit:fill;"
  };
  return " style=\"" + styles[kind].replace(/;/g, " !important;") + (kind == "a" ? "outline-offset:-2px;" : "") + "\"";
}

// The table, its rows and the caps' cells come from the bar's own part, in its own words: here
// they take their layout.
function navGuard(html) {
  return html
    .replace(/<table([^>]*) cellspacing="(\d+)"([^>]*)>/, function (all, before, spacing, after) {
      navRules();
      return "<table class=\"quornav-bar\"" + before + " cellspacing=\"" + spacing + "\"" + after +
          navLayout("table", "", Number(spacing)) + "><tbody" + navLayout("tbody") + ">";
    })
    .replace(/<\/table>/, "</tbody></table>")
    .replace(/<tr>/g, "<tr" + navLayout("tr") + ">")
    .replace(/<td style="line-height:0">(<img [^>]*) width="(\d+)" height="(\d+)" style="display:block">/g,
      function (all, img, width, height) {
        return "<td" + navLayout("td", "", 0) + ">" + img + " width=\"" + width + "\" height=\"" + height + "\"" +
            navLayout("img", "", 0, width, height) + ">";
      });
}

// What no style attribute reaches: text a page puts before or after every link would stand
// beside a button's picture. One sheet for every bar of the page.
function navRules() {
  if (!document.createElement || document.getElementById("quornav-rules")) return;
  var head = document.head || document.getElementsByTagName("head")[0];
  if (!head) return;
  var style = document.createElement("style");
  style.id = "quornav-rules";
  style.appendChild(document.createTextNode(
      ".quornav-bar a::before, .quornav-bar a::after { content: none !important; display: none !important; }"));
  head.appendChild(style);
}

// Text for an HTML attribute in double quotes.
function navAttr(text) {
  return String(text).replace(/&(?!#?\w+;)/g, "&amp;").replace(/"/g, "&#34;").replace(/</g, "&lt;");
}

// True when href leads to the page being shown (its query and fragment aside).
function navIsCurrentPage(href) {
  if (href == "" || /^javascript:/i.test(href)) return false;
  var a = document.createElement("a");
  a.href = href;
  var strip = function (u) { return String(u).replace(/[?#].*$/, ""); };
  return strip(a.href) == strip(window.location.href);
}

// The event attributes of a button call these.
function navRegister(name) {
  if (!window.quorNav) window.quorNav = {};
  window.quorNav[name] = {
    // Selected state:
    pick: function () { pick(name); },
    // Selected state ends
    over: function () { turn_over(name); },
    off: function () { turn_off(name); }
  };
}

function writeButton(prefix, url, image, width, height, alt, target, offset) {
  var name = image;
  var href = url == "" ? "" : prefix + url;
  reg(image, name);
  navRegister(name);
  var state = "";
  var current = navIsCurrentPage(href);
  // Selected state:
  if (selstate != "" && clicked == "" && current) {
    state = selstate;
    clicked = name;
  }
  // Selected state ends
  // The link frames its picture exactly: the focus ring goes round it, and no line of text
  // adds a gap below it. The ring lies just inside the picture: outside it, the next button's
  // picture would cover its side, and the window's edge (or a header's) its top on a bar at the
  // top of the page.
  var cell = "<td" + (offset < 0 ? " align=\"right\"" : "") + navLayout("td", offset < 0 ? "right" : "", offset) + ">";
  var link = "<a" + (href != "" ? " href=\"" + navAttr(href) + "\"" : "") +
      (target != "" ? " target=\"" + navAttr(target) + "\"" : "") + (current ? " aria-current=\"page\"" : "") +
      navLayout("a") + evs(name) + ">";
  var img = "<img name=\"" + navAttr(name) + "\" src=\"" + navAttr(loc + image + state + gtype) +
      "\" alt=\"" + alt + "\" width=\"" + width + "\" height=\"" + height + "\"" + navLayout("img", "", 0, width, height) + ">";
  tr(true);
  navWrite(cell + link + img + "</a></td>");
  tr(false);
}
