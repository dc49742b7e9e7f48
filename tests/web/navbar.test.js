// Navigation bars written by the program, in headless Chromium (some cases in Firefox ESR too):
// rollover images swap on hover and click, the current page shows selected, menus open where
// they belong and close again, and no page raises an error. A transparent GIF shows no light or
// dark fringe on the page colour it was exported for.
"use strict";
const { test, check, equal, launch, launchFirefox, open: openIn, openAddress, serveFolder, base, run, bound, checkAccessibility, tidyReport, eachMenuState, axeViolations, barScope } = require("./harness");

const pages = process.argv[2];
const open = (browser, file) => openIn(browser, pages, file);

const imageSrc = (page, name) => page.$eval(`img[name="${name}"]`, (i) => i.src);
const box = (page, selector) => page.$eval(selector, (e) => { const r = e.getBoundingClientRect(); return { left: r.left, top: r.top, right: r.right, bottom: r.bottom }; });
const visible = (page, id) => page.$eval("#" + id, (e) => getComputedStyle(e).visibility === "visible");

// A page as a phone 390 px wide zoomed in by two shows it: in Chromium (started here) an emulated
// phone at a page scale of two, in Firefox a window as narrow. Page errors and failed requests are
// collected.
async function openZoomedPhone(browser, file) {
  const mobile = !!browser.process && !!browser.process();
  const page = await browser.newPage();
  page.setDefaultTimeout(bound(30000));
  const errors = [];
  page.on("pageerror", (e) => errors.push("page: " + e.message));
  page.on("requestfailed", (r) => errors.push("request: " + r.url()));
  await page.setViewport(mobile ? { width: 390, height: 844, isMobile: true, hasTouch: true } : { width: 195, height: 422 });
  await page.goto(require("url").pathToFileURL(require("path").join(pages, file)).href, { waitUntil: "load" });
  if (mobile) await (await page.target().createCDPSession()).send("Emulation.setPageScaleFactor", { pageScaleFactor: 2 });
  return { page, errors, mobile };
}

async function hover(page, selector) {
  const b = await box(page, selector);
  await page.mouse.move((b.left + b.right) / 2, (b.top + b.bottom) / 2);
}

// The screenshot of a page area as rows of [r, g, b], read back through a canvas.
async function screenshotPixels(page, clip) {
  const png = await page.screenshot({ clip, encoding: "base64" });
  return page.evaluate(async (data, width, height) => {
    const image = new Image();
    image.src = "data:image/png;base64," + data;
    await image.decode();
    const canvas = document.createElement("canvas");
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext("2d");
    context.drawImage(image, 0, 0);
    const bytes = context.getImageData(0, 0, width, height).data;
    const rows = [];
    for (let y = 0; y < height; y++) {
      const row = [];
      for (let x = 0; x < width; x++) row.push([bytes[4 * (y * width + x)], bytes[4 * (y * width + x) + 1], bytes[4 * (y * width + x) + 2]]);
      rows.push(row);
    }
    return rows;
  }, png, clip.width, clip.height);
}

const luma = ([r, g, b]) => (299 * r + 587 * g + 114 * b) / 1000;

// The contrast ratio of two colours given as "rgb(r, g, b)" (as the web's accessibility
// guidelines define it).
function contrast(first, second) {
  const lum = (text) => {
    const [r, g, b] = text.match(/[\d.]+/g).slice(0, 3).map((c) => {
      const v = Number(c) / 255;
      return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4);
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const [a, b] = [lum(first), lum(second)].sort((x, y) => y - x);
  return (a + 0.05) / (b + 0.05);
}

// The entries of the open menus that another element covers at their middle, as
// "menu: entry under element".
const coveredEntries = (page) => page.evaluate(() => {
  const out = [];
  for (const menu of document.querySelectorAll("[id^=quormenu_]")) {
    if (getComputedStyle(menu).visibility !== "visible") continue;
    for (const a of menu.querySelectorAll("a")) {
      const r = a.getBoundingClientRect();
      const hit = document.elementFromPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
      if (!hit || !a.contains(hit)) out.push(menu.id + ": " + a.textContent + " under " + (hit ? hit.id || hit.tagName : "nothing"));
    }
  }
  return out;
});

// The rim of a transparent GIF in a screenshot over a plain page colour: its pixels that touch
// the page. A rim pixel is a fringe when it is lighter (or darker) than both the page and the
// graphic's true edge there (the same graphic with its own transparency, mixed with the page by
// the browser) by more than dithering to a few colours accounts for: an edge mixed with another
// colour than the page's. Returns the rim's size and its fringe pixels.
function fringe(pixels, truth, pageColour, lighter) {
  // Error diffusion carries up to 32 per channel, and the nearest of 16 colours lies about as
  // far again; an edge mixed with white on a dark page is off by well over 100.
  const tolerance = 64;
  const isPage = (p) => Math.max(...p.map((c, i) => Math.abs(c - pageColour[i]))) <= 6;
  const h = pixels.length, w = pixels[0].length;
  const at = (x, y) => (x >= 0 && y >= 0 && x < w && y < h ? pixels[y][x] : pageColour);
  const pageLuma = luma(pageColour);
  let rim = 0;
  const found = [];
  for (let y = 0; y < h; y++)
    for (let x = 0; x < w; x++) {
      if (isPage(pixels[y][x]) || ![[1, 0], [-1, 0], [0, 1], [0, -1]].some(([dx, dy]) => isPage(at(x + dx, y + dy)))) continue;
      rim++;
      const own = luma(pixels[y][x]), edge = luma(truth[y][x]);
      const excess = lighter ? own - Math.max(pageLuma, edge) : Math.min(pageLuma, edge) - own;
      if (excess > tolerance) found.push({ x, y, colour: pixels[y][x], truth: truth[y][x] });
    }
  return { rim, found };
}

// A page saved again under a policy of nonces, at its address: its bar shows where its tag
// stands, and its menus open by the keyboard and by the pointer.
async function nonceCase(browser, address, bar) {
  const file = address.substring(address.lastIndexOf("/") + 1);
  const { page, errors } = await openAddress(browser, address);
  // Polled from here: the page's policy may refuse a polling function of the page's own.
  const end = Date.now() + bound(5000);
  const shown = () => page.evaluate((name) => !!document.images[name + "_b1"] && !!document.getElementById("quormenu_" + name + "_b1"), bar);
  while (!(await shown()) && Date.now() < end) await new Promise((next) => setTimeout(next, 20));
  check(await shown(), `${file}: the bar and its menus are written: ${errors.join("; ")}`);
  const place = await page.evaluate((name) => {
    const table = document.images[name + "_b1"].closest("table");
    const following = (a, b) => !!(a.compareDocumentPosition(b) & Node.DOCUMENT_POSITION_FOLLOWING);
    return following(document.getElementById("before"), table) && following(table, document.getElementById("after"));
  }, bar);
  check(place, `${file}: the bar where its tag stands`);
  await page.focus(`#${bar}_b1_item`);
  await page.keyboard.press("Enter");
  check(await visible(page, `quormenu_${bar}_b1`), `${file}: a menu opens by the keyboard`);
  await page.keyboard.press("Escape");
  await hover(page, `img[name="${bar}_b2"]`);
  check(await visible(page, `quormenu_${bar}_b2`), `${file}: a menu opens by the pointer`);
  equal(errors.join("\n"), "", `${file}: errors`);
  await page.close();
}

// Host pages whose style sheets reach into whatever they hold, each [what it does, its style
// sheet, its script]. The first is the bare page the others are measured against.
const toolkitTables =
  ".table{width:100%;margin-bottom:1rem;color:#212529;border-collapse:collapse}" +
  ".table td,.table th{padding:.75rem;vertical-align:top;border-top:1px solid #dee2e6}" +
  ".table-striped tbody tr:nth-of-type(odd){background-color:rgba(0,0,0,.05)}" +
  ".table-hover tbody tr:hover{background-color:rgba(0,0,0,.075)}";
const hostPages = [
  ["a bare page", "", ""],
  ["every table 100 % wide", "table{width:100%}", ""],
  ["a script gives every table a toolkit's classes once the page has loaded", toolkitTables,
   "window.addEventListener('load',function(){document.querySelectorAll('table').forEach(function(t){" +
   "t.classList.add('table','table-striped','table-hover');});document.documentElement.setAttribute('data-done','');});"],
  ["the body a flex column", "body{display:flex;flex-direction:column}", ""],
  ["the body a flex row", "body{display:flex;align-items:stretch}", ""],
  ["the body a grid", "body{display:grid;grid-template-columns:1fr 1fr;justify-items:stretch}", ""],
  ["border-box, padding, borders and margins on everything",
   "*,*::before,*::after{box-sizing:border-box}table,tr,td,a,img,div{padding:6px;border:3px solid #c00;margin:4px}", ""],
  ["pictures that shrink to a narrow page", "body{max-width:150px}img{max-width:100%;height:auto;display:block}", ""],
  ["line height and font size", "body{line-height:3;font-size:24px;letter-spacing:2px;text-align:center}" +
   "td,a{line-height:1.8;font-size:30px}div{font-size:20px;font-weight:bold;line-height:2}", ""],
  ["links as padded blocks that move on hover",
   "a{display:block;padding:8px 12px;border:2px solid;font-weight:700;text-transform:uppercase;width:100%}" +
   "a:hover{transform:translateY(-3px);padding-left:20px}a::before{content:'\\bb  '}", ""],
  ["lists, cells and rows of the page's own shape",
   "ul,li{display:flex;padding:2em}td{vertical-align:bottom;text-align:center;text-indent:2em;width:300px;height:60px}" +
   "tr{height:80px}tbody{display:block}", ""],
  ["a positioned body with a margin", "body{position:relative;margin:40px}", ""],
];

// A host page with one bar, and the page's own content after it.
function writeHostPage(file, css, script, bar, source, withBar) {
  const tags = withBar ? `<script src="quormenu.js"></script><script barwright src="${source}"></script>\n` : "";
  require("fs").writeFileSync(require("path").join(pages, file),
    `<!DOCTYPE html>\n<html lang="en"><head><meta charset="utf-8"><title>Host</title>\n<style>${css}</style>` +
    `<script>${script}</script></head>\n<body>${tags}<p id="own-p">The host's own text with <a id="own-a" href="#x">a link</a> ` +
    `and <img id="own-img" src="menu_b1.gif" alt="" width="20" height="10">.</p>\n` +
    `<table id="own-table"><tr><td id="own-td">The host's own table</td></tr></table>\n</body></html>\n`);
}

// Where each picture, link, open menu and menu entry of a bar lies, from the top left corner of
// the content of the element that holds the bar: where the host puts the bar is the host's
// affair, its shape is the bar's.
const barLayout = (page, bar) => page.evaluate((bar) => {
  const table = document.images[bar + "_b1"].closest("table");
  const holder = table.parentElement, s = getComputedStyle(holder), h = holder.getBoundingClientRect();
  const x = h.left + parseFloat(s.borderLeftWidth) + parseFloat(s.paddingLeft);
  const y = h.top + parseFloat(s.borderTopWidth) + parseFloat(s.paddingTop);
  const rect = (e) => { const r = e.getBoundingClientRect(); return [r.left - x, r.top - y, r.width, r.height].map((v) => Math.round(v)).join(","); };
  const out = {};
  table.querySelectorAll("img, a").forEach((e, i) => { out[e.tagName + " " + (e.name || e.id || i)] = rect(e); });
  for (const menu of document.querySelectorAll("[id^=quormenu_]")) {
    if (getComputedStyle(menu).visibility !== "visible") continue;
    out[menu.id] = rect(menu);
    menu.querySelectorAll("a, img").forEach((e, i) => { out[menu.id + " " + i + " " + (e.textContent || e.tagName)] = rect(e); });
  }
  return out;
}, bar);

// The layout of a bar in every state: closed, each button hovered, each menu open (and its first
// entry hovered), as label -> layout.
async function barStates(page, bar) {
  const states = {};
  const away = () => page.mouse.move(790, 590);
  await away();
  await eachMenuState(page, async (label) => {
    states[label] = await barLayout(page, bar);
    if (label === "closed") {
      for (const img of await page.$$eval(`img[name^="${bar}_b"]`, (all) => all.map((i) => i.name))) {
        await hover(page, `img[name="${img}"]`);
        states[img + " hovered"] = await barLayout(page, bar);
      }
      await away();
      await page.evaluate(() => window.quorMenu.close());
      return;
    }
    const open = await page.evaluate(() => window.quorMenu.openMenus());
    // Folded parts of an unfolding menu take no pointer.
    await page.waitForFunction((names) => names.every((n) => document.getElementById("quormenu_" + n).style.clipPath === ""),
                               { timeout: bound(5000) }, open);
    await hover(page, `#quormenu_${open[open.length - 1]} a`);
    states[label + ", its first entry hovered"] = await barLayout(page, bar);
    await away();
  });
  return states;
}

// What the host's own elements look like: the bar's runtime must not restyle them.
const ownStyle = (page) => page.evaluate(() => ["own-p", "own-a", "own-img", "own-table", "own-td"].map((id) => {
  const s = getComputedStyle(document.getElementById(id));
  return id + ": " + ["display", "boxSizing", "paddingLeft", "borderTopWidth", "marginTop", "fontSize",
                      "lineHeight", "fontWeight", "color", "backgroundColor", "position", "verticalAlign"].map((p) => s[p]).join(" ");
}).join("; "));

// Two frames of the page drawn: what a scroll or a new size moves has moved.
const frames = (page) => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));

// Waits until no open menu is still unfolding: folded parts take no pointer.
const unfolded = (page) => page.waitForFunction(() => window.quorMenu.openMenus().every((n) => document.getElementById("quormenu_" + n).style.clipPath === ""),
                                                { timeout: bound(5000) });

// The open menus once they are those expected, or as they stand when the bound runs out (a busy
// machine may take more than a frame or two to open a menu).
const menusOnceOpen = async (page, expected) => {
  await page.waitForFunction((expected) => window.quorMenu.openMenus().join(" ") === expected, { timeout: bound(5000) }, expected)
    .catch(() => {});
  return (await page.evaluate(() => window.quorMenu.openMenus())).join(" ");
};

// The entries of the open menus that lie outside the window (less its scroll bars), or that the
// pointer does not reach at their middle, as "menu: entry where".
const unreachableEntries = (page) => page.evaluate(() => {
  const out = [];
  const width = document.documentElement.clientWidth, height = document.documentElement.clientHeight;
  for (const menu of document.querySelectorAll("[id^=quormenu_]")) {
    if (getComputedStyle(menu).visibility !== "visible") continue;
    for (const a of menu.querySelectorAll("a")) {
      const r = a.getBoundingClientRect();
      const where = [r.left, r.top, r.right, r.bottom].map(Math.round).join(",");
      if (r.left < 0 || r.top < 0 || r.right > width || r.bottom > height) {
        out.push(`${menu.id}: ${a.textContent} at ${where}, outside the window of ${width}x${height}`);
        continue;
      }
      const hit = document.elementFromPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
      if (!hit || !a.contains(hit)) out.push(`${menu.id}: ${a.textContent} at ${where} under ${hit ? hit.id || hit.tagName : "nothing"}`);
    }
  }
  return out;
});

// What the key handlers of keys.html note of a key that reaches the page, pressed and released.
const reaching = (key) => ["keydown", "keyup"].map((type) => ["window, capture", "document, capture", "document", "window"]
  .map((where) => `${where} ${type} ${key}`).join("; ")).join("; ");

// A page of the tests' own in the pages' folder, beside the bars' scripts and their runtime.
function writeOwnPage(file, head, body) {
  require("fs").writeFileSync(require("path").join(pages, file),
    `<!DOCTYPE html>\n<html lang="en"><head><meta charset="utf-8"><title>${file}</title>\n${head}</head>\n<body>\n${body}</body></html>\n`);
}
const rowOfMenus = `<script src="quormenu.js"></script><script barwright src="menu.js"></script>`;

// A page made for phones with the row of menus far below its first screen, in a page part whose
// style is each case's: the pages where a key must open a menu whose button it first brings
// into view.
const farBelow = (file, css, holder) => writeOwnPage(file,
  `<meta name="viewport" content="width=device-width, initial-scale=1">\n<style>body{margin:0}#top{height:1000px}#more{height:1500px}${css}</style>`,
  `<div id="top">The page's content above the bar.</div>\n${holder.replace("BAR", rowOfMenus)}\n<div id="more">More of the page.</div>\n`);

// A slide deck: each slide fills the window; PageDown and Space turn to the next one, as the
// page's "data-turn" says: "slide" moves the first slide out to the left (a transition),
// "hide" stops displaying it, "away" moves what holds its bar out of the window, "nudge" moves
// the slide down a little.
const deckPage = () => writeOwnPage("deck.html",
  `<style>html,body{margin:0;height:100%;overflow:hidden}.slide{position:absolute;left:0;top:0;right:0;bottom:0;padding:20px;` +
  `background:#fff;transition:transform .3s}.future{transform:translateX(100%)}.slide.past{transform:translateX(-100%)}` +
  `.slide.gone{display:none}#holder{position:relative}#holder.away{left:-3000px}.slide.nudged{transform:translateY(60px)}</style>`,
  `<section class="slide" id="first"><h1>The first slide</h1><div id="holder">${rowOfMenus}</div></section>\n` +
  `<section class="slide future" id="second"><h1>The second slide</h1></section>\n` +
  `<script>document.addEventListener("keydown", function (e) {\n` +
  `  if (e.key != "PageDown" && e.key != " ") return;\n  e.preventDefault();\n` +
  `  var how = document.documentElement.getAttribute("data-turn");\n` +
  `  if (how == "away") document.getElementById("holder").className = "away";\n` +
  `  else document.getElementById("first").classList.add({ slide: "past", hide: "gone", nudge: "nudged" }[how]);\n` +
  `  if (how != "nudge") document.getElementById("second").classList.remove("future");\n});</script>\n`);

// The cases run in Chromium and again in Firefox ESR: the bar as a save leaves it in a page the
// site owner changed (also under a policy of nonces), menus under a fixed header, the focus ring
// at the window's edge, and the runtime's word when it is missing.
const inBothBrowsers = [
  ["on host pages whose style sheets reach into tables, cells, links, pictures and boxes, every button and menu entry of a bar (of menus, of rollovers) lies where it lies on a bare page, in every state; the host's own elements stay as their style sheets make them", async (browser) => {
    const wrong = [];
    for (const [bar, source] of [["menu", "menu.js"], ["menuv", "menuv.js"], ["navh", "js/navh.js"]]) {
      let bare = null;
      for (const [index, [what, css, script]] of hostPages.entries()) {
        const file = `host-${bar}-${index}.html`, plain = `host-${bar}-${index}-own.html`;
        writeHostPage(file, css, script, bar, source, true);
        writeHostPage(plain, css, script, bar, source, false);
        const { page, errors } = await open(browser, file);
        if (script) await page.waitForSelector("html[data-done]", { timeout: bound(5000) });
        const states = await barStates(page, bar);
        const own = await ownStyle(page);
        equal(errors.join("\n"), "", `${bar}, ${what}: errors`);
        await page.close();
        const { page: without } = await open(browser, plain);
        if (script) await without.waitForSelector("html[data-done]", { timeout: bound(5000) });
        equal(own, await ownStyle(without), `${bar}, ${what}: the host's own elements beside the bar and without it`);
        await without.close();
        if (!bare) {
          bare = states;
          // On the bare page each entry spans its menu.
          const narrow = [];
          for (const [label, layout] of Object.entries(bare))
            for (const [element, place] of Object.entries(layout)) {
              const menu = layout[element.split(" ")[0]];
              if (/^quormenu_\S+ \d+ /.test(element) && place.split(",")[2] !== menu.split(",")[2]) narrow.push(`${label}: ${element} ${place} in ${menu}`);
            }
          equal(narrow.join("; "), "", `${bar}: entries narrower than their menus`);
          check(Object.keys(bare).length >= 3, `${bar}: the states measured: ${Object.keys(bare).join(", ")}`);
          continue;
        }
        for (const [label, layout] of Object.entries(bare))
          for (const [element, place] of Object.entries(layout)) {
            const now = states[label] && states[label][element];
            if (now !== place) wrong.push({ row: `${bar}: ${what}`, text: `${bar}, ${what}, ${label}: ${element} at ${place} on the bare page, here ${now}` });
          }
      }
    }
    equal(wrong.slice(0, 12).map((w) => w.text).join("\n"), "",
          `elements away from their place (${wrong.length}) on ${[...new Set(wrong.map((w) => w.row))].join("; ")}`);
  }],

  ["a re-save keeps what the site owner added to the bars' tags (defer, async, data-), and the bars work with it", async (browser) => {
    const text = require("fs").readFileSync(require("path").join(pages, "resaved.html"), "utf8");
    const want = ['<p id="before">Before the menus.</p>\n<script src="quormenu.js" defer data-site="runtime"></script>\n' +
                  '<script barwright src="menu.js" defer data-site="menus"></script>\n<p id="middle">',
                  '</p>\n<script barwright data-site="buttons" async src="js/navh.js"></script>\n<p id="after">'];
    for (const part of want) check(text.includes(part), "the page as saved again holds " + JSON.stringify(part) + ":\n" + text);
    const { page, errors } = await open(browser, "resaved.html");
    await page.waitForFunction(() => !!document.images["navh_b1"] && !!document.images["menu_b1"], { timeout: bound(5000) });
    const order = await page.evaluate(() => {
      const following = (a, b) => !!(a.compareDocumentPosition(b) & Node.DOCUMENT_POSITION_FOLLOWING);
      const at = (name) => document.images[name].closest("table");
      const [before, middle, after] = ["before", "middle", "after"].map((id) => document.getElementById(id));
      return [following(before, at("menu_b1")), following(at("menu_b1"), middle), following(middle, at("navh_b1")),
              following(at("navh_b1"), after)].join(" ");
    });
    equal(order, "true true true true", "each bar where its tag stands");
    await hover(page, 'img[name="menu_b1"]');
    check(await visible(page, "quormenu_menu_b1"), "a menu opens");
    await hover(page, 'img[name="navh_b2"]');
    equal(base(await imageSrc(page, "navh_b2")), "navh_b2_over.gif", "a rollover swaps");
    equal(errors.join("\n"), "", "errors");
  }],

  ["an open menu stays at its button while the page scrolls under a fixed header, and while a box scrolls", async (browser) => {
    const { page, errors } = await open(browser, "fixed-header.html");
    const frames = () => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    // Where a menu lies from what opens it: its left and top less those of the opener.
    const offset = async (menu, opener) => {
      const m = await box(page, menu), a = await box(page, opener);
      return [Math.round(m.left - a.left), Math.round(m.top - a.top)].join(",");
    };
    await page.focus("#menu_b1_item");
    await page.keyboard.press("Enter");
    check(await visible(page, "quormenu_menu_b1"), "the menu opens");
    const button = await box(page, 'img[name="menu_b1"]');
    equal(await offset("#quormenu_menu_b1", 'img[name="menu_b1"]'), "0," + Math.round(button.bottom - button.top), "the menu below its button");
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("ArrowRight");
    check(await visible(page, "quormenu_menu_b1_1"), "the submenu opens");
    const submenu = await offset("#quormenu_menu_b1_1", "#menu_b1_1_item");
    for (const y of [300, 900]) {
      await page.evaluate((y) => window.scrollTo(0, y), y);
      await frames();
      equal(await page.evaluate(() => window.scrollY), y, "the page scrolled");
      equal(await offset("#quormenu_menu_b1", 'img[name="menu_b1"]'), "0," + Math.round(button.bottom - button.top),
            `the menu at its button after a scroll by ${y}`);
      equal(await offset("#quormenu_menu_b1_1", "#menu_b1_1_item"), submenu, `the submenu at its entry after a scroll by ${y}`);
    }
    await page.keyboard.press("Escape");
    await page.keyboard.press("Escape");
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.focus("#menuv_b2_item");
    await page.keyboard.press("Enter");
    check(await visible(page, "quormenu_menuv_b2"), "the box's bar opens its menu");
    const beside = await offset("#quormenu_menuv_b2", 'img[name="menuv_b2"]');
    const right = await box(page, 'img[name="menuv_b2"]');
    equal(beside, Math.round(right.right - right.left) + ",0", "the menu beside its button");
    await page.$eval("#box", (b) => { b.scrollTop = 30; });
    await frames();
    equal(await page.$eval("#box", (b) => b.scrollTop), 30, "the box scrolled");
    equal(await offset("#quormenu_menuv_b2", 'img[name="menuv_b2"]'), beside, "the menu at its button after the box scrolled");
    equal(errors.join("\n"), "", "errors");
  }],

  ["the focus ring of a button at the top of the window shows on all four sides", async (browser) => {
    const { page, errors } = await open(browser, "fixed-header.html");
    for (const name of ["menu_b1", "navh_b1"]) {
      const picture = `img[name="${name}"]`;
      const b = await box(page, picture);
      check(b.top < 1, `${name}: at the window's top edge (${b.top})`);
      // The picture and four pixels around it, as far as the window shows them.
      const x = Math.max(0, Math.floor(b.left) - 4), y = Math.max(0, Math.floor(b.top) - 4);
      const clip = { x, y, width: Math.ceil(b.right) + 4 - x, height: Math.ceil(b.bottom) + 4 - y };
      await page.evaluate(() => document.activeElement && document.activeElement.blur());
      const plain = await screenshotPixels(page, clip);
      await page.$eval(picture, (i) => i.closest("a").focus());
      const focused = await screenshotPixels(page, clip);
      // A ring pixel: in the picture, one that stands out from the picture's own colour (focus
      // may show it hovered); around it, one that the focus changed.
      const left = Math.round(b.left) - x, top = Math.round(b.top) - y, right = Math.round(b.right) - x, bottom = Math.round(b.bottom) - y;
      const middle = luma(focused[Math.floor((top + bottom) / 2)][Math.floor((left + right) / 2)]);
      const ring = (px, py) => {
        const inside = px >= left && px < right && py >= top && py < bottom;
        return Math.abs(luma(focused[py][px]) - (inside ? middle : luma(plain[py][px]))) > 60;
      };
      // Along each side, the share of places where the ring shows within four pixels of the edge.
      const share = (along, across) => {
        let shown = 0;
        for (const a of along) if (across.some((c) => c(a))) shown++;
        return shown / along.length;
      };
      const range = (from, to) => Array.from({ length: Math.max(0, to - from) }, (_, i) => from + i);
      const band = (edge) => range(edge - 4, edge + 4);
      const inClip = (px, py) => px >= 0 && py >= 0 && py < focused.length && px < focused[0].length;
      const sides = {
        top: share(range(left + 4, right - 4), band(top).map((r) => (c) => inClip(c, r) && ring(c, r))),
        bottom: share(range(left + 4, right - 4), band(bottom - 1).map((r) => (c) => inClip(c, r) && ring(c, r))),
        left: share(range(top + 4, bottom - 4), band(left).map((c) => (r) => inClip(c, r) && ring(c, r))),
        right: share(range(top + 4, bottom - 4), band(right - 1).map((c) => (r) => inClip(c, r) && ring(c, r))),
      };
      for (const [side, part] of Object.entries(sides)) check(part >= 0.9, `${name}: the ring's ${side} side shows along ${Math.round(100 * part)}% of it`);
    }
    equal(errors.join("\n"), "", "errors");
  }],

  ["under a policy that runs only scripts of its nonce, a re-save gives the runtime's tag the bar's nonce and way of loading: the bars show and their menus work", async (browser) => {
    for (const [file, bar, loading] of [["nonce-defer.html", "menu", "defer"], ["nonce-async.html", "menuv", "async"]]) {
      const text = require("fs").readFileSync(require("path").join(pages, file), "utf8");
      const want = `<p id="before">Before the menus.</p>\n<script src="quormenu.js" nonce="Qb7x2vRw" ${loading}></script>` +
                   `<script barwright nonce="Qb7x2vRw" src="${bar}.js" ${loading}></script>\n<p id="after">`;
      check(text.includes(want), `${file}: the page as saved again holds ${JSON.stringify(want)}:\n${text}`);
      // From a web server: a browser may let a page's policy go for a page of the file system.
      const server = await serveFolder(pages);
      try {
        await nonceCase(browser, server.address + file, bar);
      } finally {
        await server.close();
      }
    }
  }],

  ["the focus ring of a menu entry is whole at the window's left edge and stands out from a light and a dark menu and the page", async (browser) => {
    // The row's light menu opens at the window's left edge; the column's menu is dark.
    for (const [file, bar] of [["edge.html", "menu"], ["menuv.html", "menuv"]]) {
      const { page, errors } = await open(browser, file);
      await page.mouse.move(790, 590);
      await page.focus(`#${bar}_b1_item`);
      await page.keyboard.press("Enter");
      await page.keyboard.press("ArrowDown");
      const entry = `#${bar}_b1_1_item`;
      equal(await page.evaluate(() => document.activeElement.id), entry.substring(1), `${file}: the entry has the focus`);
      await page.waitForFunction((id) => document.getElementById(id).style.clipPath === "", { timeout: bound(5000) }, `quormenu_${bar}_b1`);
      const b = await box(page, entry);
      if (file === "edge.html") check(b.left === 0, `${file}: the entry at the window's left edge (${b.left})`);
      const colours = await page.$eval(entry, (a) => {
        const ground = (e) => { for (; e; e = e.parentElement) { const c = getComputedStyle(e).backgroundColor; if (!/rgba\(.*, 0\)$/.test(c)) return c; } return "rgb(255, 255, 255)"; };
        return { entry: ground(a), page: ground(document.body) };
      });
      const clip = { x: Math.floor(b.left), y: Math.floor(b.top), width: Math.floor(b.right - b.left), height: Math.floor(b.bottom - b.top) };
      const focused = await screenshotPixels(page, clip);
      // The same entry without the focus, which has gone on to the next entry of the menu.
      await page.keyboard.press("ArrowDown");
      check(await page.evaluate((id) => document.activeElement.id !== id, entry.substring(1)), `${file}: the focus moved on`);
      const plain = await screenshotPixels(page, clip);
      const rgb = (p) => `rgb(${p.join(", ")})`;
      // Along each side, the share of places where a pixel of the ring (one the focus changed)
      // within four of the edge stands out (3:1) from the entry's colour, and one from the page's.
      const range = (from, to) => Array.from({ length: Math.max(0, to - from) }, (_, i) => from + i);
      const w = clip.width, h = clip.height;
      const ring = (x, y) => (focused[y][x].some((c, i) => Math.abs(c - plain[y][x][i]) > 24) ? focused[y][x] : null);
      const sides = {
        left: range(4, h - 4).map((y) => range(0, 4).map((x) => ring(x, y))),
        right: range(4, h - 4).map((y) => range(w - 4, w).map((x) => ring(x, y))),
        top: range(4, w - 4).map((x) => range(0, 4).map((y) => ring(x, y))),
        bottom: range(4, w - 4).map((x) => range(h - 4, h).map((y) => ring(x, y))),
      };
      const faint = [];
      for (const [side, places] of Object.entries(sides))
        for (const against of ["entry", "page"]) {
          const shown = places.filter((band) => band.some((p) => p && contrast(rgb(p), colours[against]) >= 3)).length / places.length;
          if (shown < 0.9) faint.push(`${side} against the ${against} (${colours[against]}) along ${Math.round(100 * shown)}%`);
        }
      equal(faint.join("; "), "", `${file}: sides of the ring that do not stand out (3:1)`);
      equal(errors.join("\n"), "", `${file}: errors`);
      await page.close();
    }
  }],

  ["menus whose colours are derived read when they are see-through (0, 10, 30, 70 %) on a light and a dark page: no serious axe-core finding, every menu open and closed and an entry hovered", async (browser) => {
    const found = [];
    for (const percent of [0, 10, 30, 70])
      for (const look of ["light", "dark"]) {
        const file = `seethrough-${percent}-${look}.html`;
        const { page, errors } = await open(browser, file);
        try {
          await checkAccessibility(page, file, barScope);
        } catch (error) {
          found.push(error.message);
        }
        // The highlight: the pointer on a plain entry of each bar's first menu.
        for (const bar of ["a", "b", "c"].map((c) => `see${percent}${c}`)) {
          await hover(page, `img[name="${bar}_b1"]`);
          const entry = `#quormenu_${bar}_b1 > a:not([aria-haspopup])`;
          await hover(page, entry);
          for (const v of await axeViolations(page, entry))
            if (v.impact === "critical" || v.impact === "serious") found.push(`${file}, ${bar}'s entry hovered: ${v.id} (${v.impact})`);
        }
        equal(errors.join("\n"), "", `${file}: errors`);
        await page.close();
      }
    equal(found.join("\n"), "", "serious findings");
  }],

  ["menus at the window's right and bottom edges and under a fixed header in a short window open inside the window, and the pointer reaches every entry", async (browser) => {
    const away = [];
    const { page: edges, errors } = await open(browser, "edges.html");
    await edges.setViewport({ width: 800, height: 600 });
    const states = await eachMenuState(edges, async (state) => {
      if (state === "closed") return;
      await unfolded(edges);
      for (const entry of await unreachableEntries(edges)) away.push(`edges.html, ${state}: ${entry}`);
    });
    equal(states, 10, "edges.html: closed, and nine menus open in turn");
    equal(errors.join("\n"), "", "edges.html: errors");
    await edges.close();
    // The header's bar in a window hardly taller than the header (the page's bar in its box
    // lies under the header there).
    const { page: short } = await open(browser, "fixed-header.html");
    await short.setViewport({ width: 800, height: 70 });
    for (const chain of [["menu_b1"], ["menu_b1", "menu_b1_1"], ["menu_b2"]]) {
      await short.evaluate(() => window.quorMenu.close());
      for (const step of chain) {
        await short.focus(`#${step}_item`);
        await short.keyboard.press("Enter");
      }
      equal((await short.evaluate(() => window.quorMenu.openMenus())).join(" "), chain.join(" "), "fixed-header.html: open menus");
      for (const entry of await unreachableEntries(short)) away.push(`fixed-header.html, ${chain.join(" ")}: ${entry}`);
    }
    await short.close();
    // By the pointer: from the right-hand column's button into its menu and on into the submenu.
    const { page } = await open(browser, "edges.html");
    await hover(page, 'img[name="menuv_b1"]');
    await unfolded(page);
    await hover(page, "#menuv_b1_1_item");
    await unfolded(page);
    check(await visible(page, "quormenu_menuv_b1_1"), "the submenu opens under the pointer");
    // The column's menu turned to the left, and its submenu goes on that way, off the bar.
    const [column, menu, submenu] = [await box(page, 'img[name="menuv_b1"]'), await box(page, "#quormenu_menuv_b1"), await box(page, "#quormenu_menuv_b1_1")];
    check(Math.round(menu.right) <= Math.round(column.left) && Math.round(submenu.right) <= Math.round(menu.left),
          `the menu left of its button, the submenu left of the menu: ${JSON.stringify({ column, menu, submenu })}`);
    await hover(page, "#quormenu_menuv_b1_1 a");
    equal((await page.evaluate(() => window.quorMenu.openMenus())).join(" "), "menuv_b1 menuv_b1_1", "the pointer on the submenu's entry keeps it open");
    for (const entry of await unreachableEntries(page)) away.push(`edges.html by the pointer: ${entry}`);
    await page.close();
    equal(away.join("\n"), "", "entries out of reach");
  }],

  ["a menu whose button the page scrolls under a fixed or sticky header closes: the header's link takes the pointer again", async (browser) => {
    for (const file of ["under-fixed.html", "under-sticky.html"]) {
      const { page, errors } = await open(browser, file);
      await page.focus("#menu_b1_item");
      await page.keyboard.press("Enter");
      check(await visible(page, "quormenu_menu_b1"), `${file}: the menu opens`);
      const link = await box(page, "#head-link");
      const onLink = () => page.evaluate((x, y) => { const e = document.elementFromPoint(x, y); return e ? e.id || e.tagName : "nothing"; },
                                         (link.left + link.right) / 2, (link.top + link.bottom) / 2);
      await page.evaluate(() => window.scrollTo(0, 40));
      await frames(page);
      check(await visible(page, "quormenu_menu_b1"), `${file}: the menu stays open while its button shows`);
      await page.evaluate(() => window.scrollTo(0, 180));
      await frames(page);
      const button = await box(page, 'img[name="menu_b1"]');
      check(button.top < 80, `${file}: the button under the header (${button.top})`);
      equal((await page.evaluate(() => window.quorMenu.openMenus())).join(" "), "", `${file}: open menus`);
      equal(await onLink(), "head-link", `${file}: what the pointer finds on the header's link`);
      await page.evaluate(() => window.scrollTo(0, 0));
      await frames(page);
      await page.focus("#menu_b1_item");
      await page.keyboard.press("Enter");
      check(await visible(page, "quormenu_menu_b1"), `${file}: the menu opens again`);
      equal(errors.join("\n"), "", `${file}: errors`);
      await page.close();
    }
  }],

  ["a bar finds its own folder from its own tag: past another script of its name before it, and with a query and a fragment on its address; its pictures load and its links lead from its page", async (browser) => {
    const fs = require("fs"), path = require("path");
    const host = path.join(pages, "host");
    const folder = require("url").pathToFileURL(host).href + "/";
    const query = fs.readFileSync(path.join(host, "query.html"), "utf8");
    for (const tag of ['src="bw/menu.js?v=3"', 'src="bw/navf.js?v=3#x"'])
      check(query.includes(tag), "query.html as saved again keeps " + tag + ":\n" + query);
    for (const file of ["other.html", "query.html"]) {
      const { page, errors } = await openIn(browser, host, file);
      await page.waitForFunction(() => !!document.images["menu_b1"] && !!document.images["navf_b1"], { timeout: bound(5000) });
      const seen = await page.evaluate(() => {
        const pictures = [...document.images].filter((i) => /^(menu|navf)_/.test(i.name || ""))
          .map((i) => `${i.name} ${i.src} ${i.complete && i.naturalWidth > 0}`);
        const separators = [...document.querySelectorAll(".quormenu-separator img")].map((i) => `separator ${i.src}`)
          .concat([`arrow ${getComputedStyle(document.getElementById("menu_b1_1_item")).backgroundImage.replace(/^url\("?|"?\)$/g, "")}`]);
        const links = [...document.querySelectorAll("table a[href], [id^=quormenu_] a[href]")]
          .map((a) => a.href).filter((h) => !/^javascript:/.test(h));
        return { pictures, separators, links, own: (window.own || []).join(" ") };
      });
      equal(seen.own, file === "other.html" ? "menu.js navf.js" : "", `${file}: the page's own scripts ran`);
      const where = (text) => text.replace(folder, "host/");
      const pictures = seen.pictures.concat(seen.separators).map(where);
      check(pictures.length >= 6, `${file}: the bars' pictures: ${pictures.join("; ")}`);
      equal(pictures.filter((p) => !/^\S+ host\/bw\/[^/ ]+\.gif( true)?$/.test(p) || / false$/.test(p)).join("; "), "",
            `${file}: pictures not loaded from the bars' folder`);
      equal([...new Set(seen.links.map((h) => where(new URL(h).href)))].sort().join(" "),
            "host/about.html host/products.html host/tools.html", `${file}: where the links lead`);
      await hover(page, 'img[name="menu_b1"]');
      check(await visible(page, "quormenu_menu_b1"), `${file}: a menu opens`);
      await hover(page, 'img[name="navf_b2"]');
      equal(base(await imageSrc(page, "navf_b2")), "navf_b2_over.gif", `${file}: a rollover swaps`);
      equal(errors.join("\n"), "", `${file}: errors`);
      await page.close();
    }
  }],

  ["keys the menus act on stay theirs: a page that turns to the next chapter on Arrow Right or Left keeps its place while its menus are opened and left by keys; other keys reach it", async (browser) => {
    const { page, errors } = await open(browser, "keys.html");
    await page.focus("#menu_b1_item");
    for (const key of ["Enter", "ArrowDown", "ArrowRight", "ArrowDown", "ArrowLeft", "ArrowUp", "Escape"]) await page.keyboard.press(key);
    equal(await page.evaluate(() => seen.join("; ")), "", "keys the page's handlers saw");
    equal(await page.evaluate(() => location.hash), "", "the page's place");
    equal(await page.evaluate(() => document.activeElement.id), "menu_b1_item", "the focus back on the button");
    // The arrow keys where the menus do not act: on a closed button (the bar is a row), and on
    // the page's own link.
    await page.keyboard.press("ArrowRight");
    await page.focus("#own");
    await page.keyboard.press("ArrowLeft");
    await page.keyboard.press("x");
    equal(await page.evaluate(() => seen.join("; ")),
          ["ArrowRight", "ArrowLeft", "x"].map((k) => reaching(k)).join("; "), "keys the page's handlers saw afterwards");
    equal(await page.evaluate(() => location.hash), "#chapter-ArrowLeft", "the page's own turn");
    equal(errors.join("\n"), "", "errors");
  }],

  ["while a menu is open, every arrow key, Home, End and Esc (pressed and released) stays with it, on its button, on an entry with and without a submenu, in a submenu and with the focus on nothing, on a page that turns its chapter on each; an arrow with nowhere to go does nothing; with a modifier, or in the page's own link, they reach the page", async (browser) => {
    const { page, errors } = await open(browser, "keys.html");
    const keys = ["ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "Home", "End", "Escape"];
    const clear = () => page.evaluate(() => { seen.length = 0; early.length = 0; location.hash = ""; });
    // Every menu closed, the pointer away from them and the focus on nothing.
    const reset = async () => {
      await page.mouse.move(700, 500);
      await page.evaluate(() => { window.quorMenu.close(); document.activeElement.blur(); });
      // The runtime's look at where the focus went, after a blur, comes first.
      await page.evaluate(() => new Promise((done) => setTimeout(done, 0)));
      await clear();
    };
    // Where a key is pressed: the keys that lead there, or the pointer resting on the button.
    const places = [
      ["the button, its menu open", ["Enter"], "menu_b1_item", "menu_b1"],
      ["an entry with a submenu", ["Enter", "ArrowDown"], "menu_b1_1_item", "menu_b1"],
      ["an entry without a submenu", ["Enter", "ArrowDown", "End"], "Parts \"all\"", "menu_b1"],
      ["an entry of the submenu", ["Enter", "ArrowDown", "ArrowRight"], "Hammer", "menu_b1 menu_b1_1"],
      ["the focus on nothing, the menu opened by the pointer", null, "", "menu_b1"],
    ];
    // Arrows with nowhere to go: the focus and the open menus stay as they were.
    const nowhere = { "the button, its menu open": ["ArrowUp", "ArrowLeft", "ArrowRight", "Home", "End"],
                      "an entry with a submenu": ["ArrowLeft"],
                      "an entry without a submenu": ["ArrowRight", "ArrowLeft"],
                      "the focus on nothing, the menu opened by the pointer": ["ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "Home", "End"] };
    const focusName = () => page.evaluate(() => { const a = document.activeElement; return !a || a === document.body ? "" : a.id || a.textContent; });
    const openMenus = () => page.evaluate(() => window.quorMenu.openMenus().join(" "));
    const wrong = [];
    for (const [where, way, focus, menus] of places) {
      for (const key of keys) {
        await reset();
        if (way) {
          await page.focus("#menu_b1_item");
          for (const step of way) await page.keyboard.press(step);
        } else {
          await hover(page, 'img[name="menu_b1"]');
        }
        const label = `${key} on ${where}`;
        equal(`${await focusName()} / ${await menusOnceOpen(page, menus)}`, `${focus} / ${menus}`, `${label}: the place reached`);
        await page.evaluate(() => { early.length = 0; });
        await page.keyboard.press(key);
        const saw = await page.evaluate(() => seen.join("; ")), hash = await page.evaluate(() => location.hash);
        if (saw !== "" || hash !== "") wrong.push(`${label}: the page saw "${saw}" and turned to "${hash}"`);
        if ((nowhere[where] || []).includes(key)) {
          const after = `${await focusName()} / ${await openMenus()}`;
          if (after !== `${focus} / ${menus}`) wrong.push(`${label}: went to ${after}`);
        }
        if (key === "Escape" && (await openMenus()) === menus) wrong.push(`${label}: the menus stayed open`);
        // A handler on the window on the way down put there before the runtime still sees them.
        equal(await page.evaluate(() => early.join("; ")), `keydown ${key}; keyup ${key}`, `${label}: the page's handler ahead of the runtime`);
      }
    }
    equal(wrong.join("\n"), "", "keys that reached the page or moved where there was nowhere to go");
    // With a modifier the keys are the page's; so are the arrows in the page's own link while a
    // menu the pointer opened stays open.
    const theirs = [
      ["Shift+ArrowRight on an entry without a submenu", ["Enter", "ArrowDown", "End"], "Shift", "ArrowRight"],
      ["Control+Home on an entry with a submenu", ["Enter", "ArrowDown"], "Control", "Home"],
      ["Shift+Escape on the button, its menu open", ["Enter"], "Shift", "Escape"],
      ["ArrowRight in the page's own link", null, null, "ArrowRight"],
    ];
    for (const [label, way, modifier, key] of theirs) {
      await reset();
      if (way) {
        await page.focus("#menu_b1_item");
        for (const step of way) await page.keyboard.press(step);
      } else {
        await hover(page, 'img[name="menu_b1"]');
        await page.focus("#own");
      }
      equal(await menusOnceOpen(page, "menu_b1"), "menu_b1", `${label}: the menu open`);
      await clear();
      if (modifier) await page.keyboard.down(modifier);
      await page.keyboard.press(key);
      if (modifier) await page.keyboard.up(modifier);
      const saw = (await page.evaluate(() => seen.join("; "))).split("; ").filter((e) => e.endsWith(" " + key)).join("; ");
      equal(saw, reaching(key), `${label}: what the page's handlers saw`);
      equal(await page.evaluate(() => location.hash), "#chapter-" + key, `${label}: the page's own turn`);
    }
    equal(errors.join("\n"), "", "errors");
  }],

  ["a see-through menu lets the page show through its entries by the share set (10, 30, 70 %), plain and highlighted, and by as much as its text lets it read where that is less", async (browser) => {
    const wrong = [];
    const shares = [];
    for (const percent of [10, 30, 70]) {
      // The same places over the light and the dark page: what differs is the page's share.
      const seen = {};
      for (const look of ["light", "dark"]) {
        const { page, errors } = await open(browser, `seethrough-${percent}-${look}.html`);
        seen[look] = {};
        for (const bar of ["a", "b", "c"].map((c) => `see${percent}${c}`)) {
          await page.mouse.move(790, 590);
          await page.evaluate(() => window.quorMenu.close());
          await page.focus(`#${bar}_b1_item`);
          await page.keyboard.press("Enter");
          await unfolded(page);
          const entry = `#quormenu_${bar}_b1 > a:not([aria-haspopup])`;
          const b = await box(page, entry);
          // Right of the entry's text, inside its padding and border.
          const spot = { x: Math.floor(b.right) - 6, y: Math.floor((b.top + b.bottom) / 2) - 1, width: 2, height: 2 };
          const alpha = (e) => { const m = getComputedStyle(e).backgroundColor.match(/rgba?\(([^)]*)\)/); const v = m[1].split(",").map(Number); return v.length > 3 ? v[3] : 1; };
          const plainAlpha = await page.$eval(entry, alpha);
          const plain = (await screenshotPixels(page, spot))[0][0];
          await hover(page, entry);
          await frames(page);
          const hoveredAlpha = await page.$eval(entry, alpha);
          // Read once the highlight has settled: two pictures a few frames apart that agree (a
          // busy machine can show the entry between its two looks).
          let hovered = (await screenshotPixels(page, spot))[0][0];
          for (let tries = 0; tries < 20; ++tries) {
            await frames(page);
            const again = (await screenshotPixels(page, spot))[0][0];
            if (again.every((v, i) => v === hovered[i])) break;
            hovered = again;
          }
          seen[look][bar] = { plain, hovered, plainAlpha, hoveredAlpha };
        }
        equal(errors.join("\n"), "", `seethrough-${percent}-${look}.html: errors`);
        await page.close();
      }
      for (const bar of Object.keys(seen.light))
        for (const state of ["plain", "hovered"]) {
          const share = Math.max(...[0, 1, 2].map((i) => (seen.light[bar][state][i] - seen.dark[bar][state][i]) / (255 - 0x11)));
          // The share set, or less where the runtime made the background more solid for its text.
          const a = seen.light[bar][state + "Alpha"];
          const want = Math.min(percent / 100, 1 - a);
          shares.push(`${bar} ${state} ${Math.round(100 * share)}% (alpha ${a})`);
          if (Math.abs(share - want) > 0.03) wrong.push(`${bar} ${state}: the page shows through by ${Math.round(100 * share)}%, not ${Math.round(100 * want)}%`);
          if (percent <= 30 && bar.endsWith("b") && Math.abs(share - percent / 100) > 0.03) wrong.push(`${bar} ${state}: ${Math.round(100 * share)}% where ${percent}% was set`);
        }
    }
    console.log("       shares: " + shares.join(", "));
    equal(wrong.join("; "), "", "shares of the page through the entries");
  }],

  ["an entry whose submenu opens to the left shows an arrow pointing left, on the left", async (browser) => {
    const { page, errors } = await open(browser, "edges.html");
    await page.setViewport({ width: 800, height: 600 });
    await page.focus("#menuv_b1_item");
    await page.keyboard.press("Enter");
    await unfolded(page);
    const entry = await box(page, "#menuv_b1_1_item");
    // Pixels that stand out from the entry's background in its outer 12 pixels on each side.
    const standOut = async (x) => {
      const pixels = (await screenshotPixels(page, { x, y: Math.floor(entry.top) + 1, width: 12, height: Math.floor(entry.bottom - entry.top) - 2 })).flat();
      const counts = new Map();
      for (const p of pixels) counts.set(p.join(), (counts.get(p.join()) || 0) + 1);
      const ground = [...counts.entries()].sort((a, b) => b[1] - a[1])[0][0].split(",").map(Number);
      return pixels.filter((p) => Math.abs(luma(p) - luma(ground)) > 100).length;
    };
    const left = await standOut(Math.ceil(entry.left) + 1), right = await standOut(Math.floor(entry.right) - 13);
    check(left >= 8 && right < 3, `the arrow on the left (${left} pixels), none on the right (${right} pixels)`);
    // Its shape: a column of pixels that grows to the right, as a triangle pointing left.
    // (The entry's text begins 10 pixels in.)
    const pixels = await screenshotPixels(page, { x: Math.ceil(entry.left) + 1, y: Math.floor(entry.top) + 1, width: 8, height: Math.floor(entry.bottom - entry.top) - 2 });
    const ground = pixels[0][7];
    const columns = [...Array(8).keys()].map((x) => pixels.filter((row) => Math.abs(luma(row[x]) - luma(ground)) > 100).length).filter((n) => n > 0);
    check(columns.length >= 3 && columns[0] < columns[columns.length - 1], `a triangle pointing left: ${columns.join(" ")}`);
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("ArrowRight");
    check(await visible(page, "quormenu_menuv_b1_1"), "the submenu opens");
    const [menu, submenu] = [await box(page, "#quormenu_menuv_b1"), await box(page, "#quormenu_menuv_b1_1")];
    check(Math.round(submenu.right) <= Math.round(menu.left), `the submenu left of its menu: ${JSON.stringify({ menu, submenu })}`);
    equal(errors.join("\n"), "", "errors");
  }],

  ["a button the page has slid out of the window opens no menu", async (browser) => {
    const { page, errors } = await open(browser, "offscreen.html");
    check((await box(page, 'img[name="menu_b1"]')).right < 0, "the button out of the window");
    await page.focus("#menu_b1_item");
    await page.keyboard.press("Enter");
    await page.keyboard.press("ArrowDown");
    equal((await page.evaluate(() => window.quorMenu.openMenus())).join(" "), "", "open menus");
    // Slid back in, it opens its menu at it.
    await page.$eval("#side", (s) => { s.style.transform = "none"; });
    await page.focus("#menu_b1_item");
    await page.keyboard.press("Enter");
    check(await visible(page, "quormenu_menu_b1"), "the menu opens once the button shows");
    equal(errors.join("\n"), "", "errors");
  }],

  ["on a phone (in Firefox a window as narrow) whose page is wider than its screen, menus of buttons far down the page open by tap (by the pointer) and by keys beside their buttons and inside what the visitor sees, and stay open as the page scrolls a little", async (browser) => {
    const mobile = !!browser.process && !!browser.process();  // Chromium, started here, emulates a phone
    const page = await browser.newPage();
    page.setDefaultTimeout(bound(30000));
    const errors = [];
    page.on("pageerror", (e) => errors.push("page: " + e.message));
    page.on("requestfailed", (r) => errors.push("request: " + r.url()));
    await page.setViewport({ width: 390, height: 844, isMobile: mobile, hasTouch: mobile });
    await page.goto(require("url").pathToFileURL(require("path").join(pages, "phone.html")).href, { waitUntil: "load" });
    const geometry = (menu, opener) => page.evaluate((menu, opener) => {
      const r = (e) => { const b = e.getBoundingClientRect(); return { left: b.left, top: b.top, right: b.right, bottom: b.bottom }; };
      const v = window.visualViewport;
      return { menu: r(document.getElementById(menu)), opener: r(document.querySelector(opener)),
               view: { left: v.offsetLeft, top: v.offsetTop, right: v.offsetLeft + v.width, bottom: v.offsetTop + v.height },
               wide: document.documentElement.scrollWidth };
    }, menu, opener);
    const wrong = [];
    const judge = (how, g, sideways) => {
      const { menu: m, opener: o, view: v } = g;
      const near = (a, b) => Math.abs(a - b) <= 3;
      const inside = m.left >= v.left - 1 && m.top >= v.top - 1 && m.right <= v.right + 1 && m.bottom <= v.bottom + 1;
      const beside = sideways === null ? true : sideways
        ? (near(m.left, o.right) || near(m.right, o.left)) && (near(m.top, o.top) || m.top < o.bottom && m.bottom > o.top)
        : (near(m.top, o.bottom) || near(m.bottom, o.top)) && (near(m.left, o.left) || near(m.right, v.right) && m.left < o.right);
      if (!inside || !beside) wrong.push(`${how}: ${inside ? "" : "outside what the visitor sees, "}${beside ? "" : "away from its opener, "}` + JSON.stringify(g));
    };
    // Then (on the phone) zoomed in by two, as a pinch zooms: what the visitor sees is a part of
    // the page's layout that the zoom moves about in.
    for (const zoom of mobile ? [1, 2] : [1]) {
      if (zoom !== 1) await (await page.target().createCDPSession()).send("Emulation.setPageScaleFactor", { pageScaleFactor: zoom });
      for (const name of ["menu_b1", "menu_b2"]) {
        for (const how of ["pointer", "keys"]) {
          // Back to the page's top left corner, the zoomed screen with it.
          await page.evaluate(() => { window.quorMenu.close(); window.scrollTo(0, 0); document.getElementById("wide").scrollIntoView({ block: "start", inline: "start" }); });
          await frames(page);
          const start = await box(page, `img[name="${name}"]`);
          if (zoom === 1) check(start.top > 844 && start.left > 390, `${name}: the button below and right of the first screen (${JSON.stringify(start)})`);
          if (how === "keys") {
            // Zoomed in, the focus goes to the button where the screen does not show it (the
            // zoomed screen stays where it was, as Tab leaves it in some browsers).
            if (zoom === 1) await page.focus(`#${name}_item`);
            else await page.$eval(`#${name}_item`, (a) => a.focus({ preventScroll: true }));
            await page.keyboard.press("Enter");
          } else if (mobile) {
            // Scrolled to, then tapped where the screen shows it (puppeteer's own tap looks for it
            // in the page's layout, which is wider than the screen here).
            const at = await page.evaluate((name) => {
              const image = document.images[name];
              image.scrollIntoView({ block: "center", inline: "center" });
              const r = image.getBoundingClientRect(), v = window.visualViewport;
              return { x: (r.left + r.right) / 2 - v.offsetLeft, y: (r.top + r.bottom) / 2 - v.offsetTop };
            }, name);
            await frames(page);
            await page.touchscreen.tap(at.x, at.y);
          } else {
            await (await page.$(`img[name="${name}"]`)).hover();
          }
          await frames(page);
          const label = `${name} by ${how === "pointer" && mobile ? "tap" : how}${zoom === 1 ? "" : ", zoomed in"}`;
          equal(await menusOnceOpen(page, name), name, `${label}: open menus`);
          const g = await geometry(`quormenu_${name}`, `img[name="${name}"]`);
          check(g.wide > 390, `the page wider than the screen (${g.wide})`);
          judge(label, g, false);
          if (name === "menu_b1" && how === "keys") {
            await unfolded(page);
            await page.keyboard.press("ArrowDown");
            await page.keyboard.press("ArrowRight");
            equal(await menusOnceOpen(page, "menu_b1 menu_b1_1"), "menu_b1 menu_b1_1", `${label}: the submenu opens`);
            // Zoomed in, the screen has no room for the menu and the submenu side by side.
            judge(label + ", its submenu", await geometry("quormenu_menu_b1_1", "#menu_b1_1_item"), zoom === 1 ? true : null);
            await page.keyboard.press("ArrowLeft");
          }
          // A little scroll that leaves the button on the screen keeps the menu, at its button.
          await page.evaluate(() => window.scrollBy(0, 20));
          await frames(page);
          equal((await page.evaluate(() => window.quorMenu.openMenus()))[0], name, `${label}: open after a little scroll`);
          const after = await geometry(`quormenu_${name}`, `img[name="${name}"]`);
          if (Math.abs((after.menu.top - after.opener.top) - (g.menu.top - g.opener.top)) > 1) wrong.push(`${label}: left its button as the page scrolled: ${JSON.stringify([g, after])}`);
        }
      }
    }
    equal(wrong.join("\n"), "", "menus away from their buttons or off the screen");
    equal(errors.join("\n"), "", "errors");
    await page.close();
  }],

  ["a column's menus on a phone zoomed in by two (in Firefox a window as narrow) open beside their button (a submenu beside its entry) where there is room, else below it, else above it, inside what the visitor sees and never over their button or entry", async (browser) => {
    const { page, errors, mobile } = await openZoomedPhone(browser, "phone-column.html");
    const wrong = [], found = new Set();
    // The first button's menu is too wide for either side of it on the zoomed screen, and so is
    // its submenu beside that menu; the second's menu fits on its right; each with the button at
    // the top and at the bottom of the screen.
    for (const name of ["menuv_b1", "menuv_b2", "menuv_b1_1"]) {
      const button = name.replace(/_\d+$/, "");
      const sub = name !== button;
      for (const at of ["start", "end"]) {
        await page.evaluate((name, at) => { window.quorMenu.close(); document.images[name].scrollIntoView({ block: at, inline: "start" }); }, button, at);
        await frames(page);
        await page.$eval(`#${button}_item`, (a) => a.focus({ preventScroll: true }));
        await page.keyboard.press("Enter");
        if (sub) {
          await page.keyboard.press("ArrowDown");
          await page.keyboard.press("ArrowRight");
        }
        const label = `${name} at the ${at === "start" ? "top" : "bottom"} of the screen`;
        const expected = sub ? `${button} ${name}` : name;
        equal(await menusOnceOpen(page, expected), expected, `${label}: open menus`);
        const g = await page.evaluate((name, sub) => {
          const r = (e) => { const b = e.getBoundingClientRect(); return { left: b.left, top: b.top, right: b.right, bottom: b.bottom }; };
          const v = window.visualViewport;
          return { menu: r(document.getElementById("quormenu_" + name)), button: r(sub ? document.getElementById(name + "_item") : document.images[name]),
                   view: { left: v.offsetLeft, top: v.offsetTop, right: v.offsetLeft + v.width, bottom: v.offsetTop + v.height } };
        }, name, sub);
        const { menu: m, button: b, view: v } = g;
        check(v.right - v.left < 200, `${label}: the screen shows 195 pixels of the page's width: ${JSON.stringify(v)}`);
        const w = m.right - m.left, h = m.bottom - m.top;
        const near = (x, y) => Math.abs(x - y) <= 1;
        const where = b.right + w <= v.right + 1 || b.left - w >= v.left - 1 ? "beside"
            : b.bottom + h <= v.bottom + 1 ? "below" : b.top - h >= v.top - 1 ? "above" : "anywhere";
        if (!sub) found.add(where);
        else if (where === "beside") wrong.push(`${label}: the screen is meant to have no room beside the menu: ${JSON.stringify(g)}`);
        const inside = m.left >= v.left - 1 && m.top >= v.top - 1 && m.right <= v.right + 1 && m.bottom <= v.bottom + 1;
        const over = Math.min(m.right, b.right) - Math.max(m.left, b.left) > 1 && Math.min(m.bottom, b.bottom) - Math.max(m.top, b.top) > 1;
        const placed = where === "beside" ? (near(m.left, b.right) || near(m.right, b.left)) && near(m.top, b.top)
            : where === "below" ? near(m.top, b.bottom) && (near(m.left, b.left) || near(m.right, v.right))
            : where === "above" ? near(m.bottom, b.top) && (near(m.left, b.left) || near(m.right, v.right)) : true;
        if (!inside || over || !placed)
          wrong.push(`${label}, room ${where}: ${inside ? "" : "outside what the visitor sees, "}${over ? "over what opens it, " : ""}` +
                     `${placed ? "" : "not " + where + " it, "}${JSON.stringify(g)}`);
      }
    }
    equal([...found].sort().join(" "), "above below beside", "where the screen had room for the menus");
    equal(wrong.join("\n"), "", "menus over their buttons or entries, away from them or off the screen");
    equal(errors.join("\n"), "", "errors");
    await page.close();
  }],

  ["the first key opens a menu whose button is out of what a phone zoomed in by two (in Firefox a window as narrow) shows, and the menu stays at its button once it is in view: on a page that scrolls smoothly, and on one that takes the pointer from the part that holds the bar", async (browser) => {
    farBelow("smooth.html", ":root{scroll-behavior:smooth}", `<div id="holder">BAR</div>`);
    // A list of slide previews whose contents take no pointer: a click picks the preview.
    farBelow("previews.html", ".preview{border:1px solid #888;padding:10px}.preview>*{pointer-events:none}",
             `<section class="preview" onclick="document.title='picked'"><h2>A slide</h2><div id="holder">BAR</div></section>`);
    for (const file of ["smooth.html", "previews.html"]) {
      const { page, errors } = await openZoomedPhone(browser, file);
      for (const name of ["menu_b1", "menu_b2"]) {
        await page.evaluate(() => { window.quorMenu.close(); window.scrollTo({ left: 0, top: 0, behavior: "instant" }); });
        await frames(page);
        const label = `${file}, ${name}`;
        const seen = () => page.evaluate((name) => {
          const r = document.images[name].getBoundingClientRect(), v = window.visualViewport;
          return r.top >= v.offsetTop && r.bottom <= v.offsetTop + v.height && r.left >= v.offsetLeft && r.right <= v.offsetLeft + v.width;
        }, name);
        check(!(await seen()), `${label}: the button out of view at first`);
        await page.$eval(`#${name}_item`, (a) => a.focus({ preventScroll: true }));
        await page.keyboard.press("Enter");
        equal((await page.evaluate(() => window.quorMenu.openMenus())).join(" "), name, `${label}: open at the first Enter`);
        // The page's scroll events have come: the menu is still open, at its button in view.
        await frames(page);
        equal((await page.evaluate(() => window.quorMenu.openMenus())).join(" "), name, `${label}: open once the page has scrolled`);
        check(await seen(), `${label}: the button in view`);
        const [menu, button] = [await box(page, `#quormenu_${name}`), await box(page, `img[name="${name}"]`)];
        check(Math.abs(menu.top - button.bottom) <= 1 || Math.abs(menu.bottom - button.top) <= 1,
              `${label}: the menu below or above its button: ${JSON.stringify({ menu, button })}`);
        equal(await page.$eval(`img[name="${name}"]`, (i) => getComputedStyle(i).pointerEvents),
              file === "previews.html" ? "none" : "auto", `${label}: the pointer on the button as the page has it`);
      }
      equal(errors.join("\n"), "", `${file}: errors`);
      await page.close();
    }
  }],

  ["a menu closes when the page takes its button away without a scroll (a slide turned, hidden or moved out of the window) and goes with it when the page moves it a little", async (browser) => {
    deckPage();
    const wrong = [];
    // Each case: how the page turns, the key that turns it and where the focus is, whether
    // the menu stays open.
    const cases = [
      ["slide", "PageDown", "the button", false],
      ["hide", " ", "the menu's last entry", false],
      ["away", "PageDown", "the menu's last entry", false],
      ["nudge", "PageDown", "the button", true],
    ];
    for (const [how, key, focus, stays] of cases) {
      const { page, errors } = await open(browser, "deck.html");
      const label = `${how}, ${key === " " ? "Space" : key} on ${focus}`;
      await page.evaluate((how) => document.documentElement.setAttribute("data-turn", how), how);
      await page.focus("#menu_b1_item");
      await page.keyboard.press("Enter");
      if (focus !== "the button") {
        await page.keyboard.press("ArrowDown");
        await page.keyboard.press("End");
        equal(await page.evaluate(() => document.activeElement.textContent), "Parts \"all\"", `${label}: the focus on the menu's last entry`);
      }
      equal((await page.evaluate(() => window.quorMenu.openMenus())).join(" "), "menu_b1", `${label}: open before the turn`);
      await page.keyboard.press(key);
      const settled = stays
        ? () => {
            const m = document.getElementById("quormenu_menu_b1").getBoundingClientRect(), b = document.images.menu_b1.getBoundingClientRect();
            return b.top > 60 && Math.abs(m.top - b.bottom) <= 1;
          }
        : () => window.quorMenu.openMenus().length === 0;
      await page.waitForFunction(settled, { timeout: bound(5000) }).catch(() => {});
      const now = (await page.evaluate(() => window.quorMenu.openMenus())).join(" ");
      if (now !== (stays ? "menu_b1" : "")) wrong.push(`${label}: open menus "${now}"`);
      else if (stays && !(await page.evaluate(settled))) wrong.push(`${label}: the menu away from its button`);
      const shown = await page.$$eval("[id^=quormenu_]", (ms) => ms.filter((m) => getComputedStyle(m).visibility === "visible").length);
      if (!stays && shown) wrong.push(`${label}: ${shown} menus still shown`);
      equal(errors.join("\n"), "", `${label}: errors`);
      await page.close();
    }
    equal(wrong.join("\n"), "", "menus left behind or closed");
  }],

  ["a bar of menus whose page never loads its runtime says so in the console", async (browser) => {
    const { page, errors } = await open(browser, "no-runtime.html");
    await page.waitForFunction(() => document.title === "inserted", { timeout: bound(5000) });
    const said = (name) => errors.some((e) => e.startsWith("console: ") && e.includes("/" + name + " is not shown") && e.includes("quormenu.js"));
    const end = Date.now() + bound(5000);
    while (!(said("menu.js") && said("menuv.js")) && Date.now() < end) await new Promise((next) => setTimeout(next, 20));
    check(said("menu.js"), "the bar in the page: " + errors.join("; "));
    check(said("menuv.js"), "the bar inserted once the page had loaded: " + errors.join("; "));
    equal(errors.filter((e) => !/ is not shown: /.test(e)).join("\n"), "", "other errors");
  }],
];

run(async () => {
  const browser = await launch(process.argv[3]);
  try {
    await test("horizontal rollover bar: row with caps, images swap on hover", async () => {
      const { page, errors } = await open(browser, "rollover-h.html");
      const cells = await page.$$eval("table td", (tds) => tds.map((td) => { const r = td.getBoundingClientRect(); return [r.left, r.top]; }));
      equal(cells.length, 5, "cap, three buttons, cap");
      check(cells.every((c) => c[1] === cells[0][1]), "one row");
      check(cells.every((c, i) => i === 0 || c[0] > cells[i - 1][0]), "left to right");
      const srcs = await page.$$eval("table img", (imgs) => imgs.map((i) => i.src.substring(i.src.lastIndexOf("/") + 1)));
      equal(srcs.join(" "), "navh_left.gif navh_b1.gif navh_b2.gif navh_b3.gif navh_right.gif", "image names");
      await hover(page, 'img[name="navh_b2"]');
      equal(base(await imageSrc(page, "navh_b2")), "navh_b2_over.gif", "hovered");
      equal(base(await imageSrc(page, "navh_b1")), "navh_b1.gif", "others stay");
      await page.mouse.move(600, 500);
      equal(base(await imageSrc(page, "navh_b2")), "navh_b2.gif", "left again");
      const hrefs = await page.$$eval("table a", (as) => as.map((a) => a.getAttribute("href")));
      equal(hrefs.join(" "), "js/../rollover-v.html js/../news.html javascript:;", "links relative to the page");
      equal(errors.join("\n"), "", "errors");
    });

    await test("vertical rollover bar: column with caps, current page selected, click keeps nothing stuck", async () => {
      const { page, errors } = await open(browser, "rollover-v.html");
      const rows = await page.$$eval("table img", (imgs) => imgs.map((i) => i.getBoundingClientRect().top));
      equal(rows.length, 5, "cap, three buttons, cap");
      check(rows.every((t, i) => i === 0 || t > rows[i - 1]), "top to bottom");
      equal(base(await imageSrc(page, "navv_b1")), "navv_b1_on.gif", "the current page is selected");
      await hover(page, 'img[name="navv_b1"]');
      equal(base(await imageSrc(page, "navv_b1")), "navv_b1_on.gif", "the selected button ignores hover");
      await hover(page, 'img[name="navv_b3"]');
      equal(base(await imageSrc(page, "navv_b3")), "navv_b3_over.gif", "hovered");
      await page.click('img[name="navv_b3"]');  // a "javascript:;" link: the page stays
      await page.mouse.move(600, 500);
      equal(base(await imageSrc(page, "navv_b3")), "navv_b3.gif", "left again");
      equal(base(await imageSrc(page, "navv_b1")), "navv_b1_on.gif", "still selected");
      equal(errors.join("\n"), "", "errors");
    });

    await test("menus: open below the button, submenu to the right, close again", async () => {
      const { page, errors } = await open(browser, "menu.html");
      check(!(await visible(page, "quormenu_menu_b1")), "closed at first");
      await hover(page, 'img[name="menu_b1"]');
      check(await visible(page, "quormenu_menu_b1"), "the button's menu opens");
      equal(base(await imageSrc(page, "menu_b1")), "menu_b1_over.gif", "button rollover");
      const button = await box(page, 'img[name="menu_b1"]');
      const menu = await box(page, "#quormenu_menu_b1");
      equal(Math.round(menu.left), Math.round(button.left), "menu under the button's left edge");
      equal(Math.round(menu.top), Math.round(button.bottom), "menu below the button");
      // The menu is see-through by its backgrounds, once: its entries' and its separators' fade,
      // its own under them is clear; its text stays solid.
      const style = await page.$eval("#quormenu_menu_b1", (e) => { const s = getComputedStyle(e); return [s.opacity, s.backgroundColor, s.borderTopWidth]; });
      equal(style.join(" "), "1 rgba(240, 240, 240, 0) 1px", "transparency, colour and border");
      equal(await page.$eval("#quormenu_menu_b1 .quormenu-separator", (e) => getComputedStyle(e).backgroundColor), "rgba(240, 240, 240, 0.9)", "the separator's see-through background");
      const entryStyle = await page.$eval("#quormenu_menu_b1 a", (e) => { const s = getComputedStyle(e); return [s.backgroundColor, s.color]; });
      equal(entryStyle.join(" "), "rgba(240, 240, 240, 0.9) rgb(32, 32, 32)", "an entry's see-through background and solid text");
      const texts = await page.$$eval("#quormenu_menu_b1 a", (as) => as.map((a) => a.textContent));
      equal(texts.join("|"), "Tools|Parts \"all\"", "entries, escaped texts shown as written");
      equal(await page.$$eval("#quormenu_menu_b1 .quormenu-separator", (s) => s.length), 1, "separator");
      check(!(await visible(page, "quormenu_menu_b1_1")), "submenu closed");
      await hover(page, "#menu_b1_1_item");
      check(await visible(page, "quormenu_menu_b1_1"), "submenu opens on its entry");
      const sub = await box(page, "#quormenu_menu_b1_1");
      equal(Math.round(sub.left), Math.round(menu.right), "submenu at the menu's right edge");
      const entry = await box(page, "#menu_b1_1_item");
      equal(Math.round(sub.top), Math.round(entry.top), "submenu level with its entry");
      equal((await page.$$eval("#quormenu_menu_b1_1 a", (as) => as.map((a) => a.textContent))).join("|"), "Hammer|Saw <fine>", "submenu entries");
      await hover(page, "#quormenu_menu_b1_1 a");
      check(await visible(page, "quormenu_menu_b1"), "the chain stays open");
      await hover(page, 'img[name="menu_b2"]');
      check(await visible(page, "quormenu_menu_b2"), "the other button's menu opens");
      check(!(await visible(page, "quormenu_menu_b1")) && !(await visible(page, "quormenu_menu_b1_1")), "the first closes");
      await page.mouse.move(700, 500);
      await page.waitForFunction(() => getComputedStyle(document.getElementById("quormenu_menu_b2")).visibility === "hidden", { timeout: bound(5000) });
      equal(base(await imageSrc(page, "menu_b2")), "menu_b2.gif", "button back to Off");
      equal(errors.join("\n"), "", "errors");
    });
    await test("vertical menu bar: menus open to the right of their button and unfold", async () => {
      const { page, errors } = await open(browser, "menuv.html");
      const rows = await page.$$eval("table img", (imgs) => imgs.map((i) => i.getBoundingClientRect().top));
      check(rows.length === 2 && rows[1] > rows[0], "one button per row");
      await hover(page, 'img[name="menuv_b2"]');
      check(await visible(page, "quormenu_menuv_b2"), "the button's menu opens");
      const button = await box(page, 'img[name="menuv_b2"]');
      const menu = await box(page, "#quormenu_menuv_b2");
      equal(Math.round(menu.left), Math.round(button.right), "menu at the button's right edge");
      equal(Math.round(menu.top), Math.round(button.top), "menu level with the button");
      await page.waitForFunction(() => document.getElementById("quormenu_menuv_b2").style.clipPath === "", { timeout: bound(5000) });
      await hover(page, 'img[name="menuv_b1"]');
      // Folded parts take no pointer: the entry is reached once the menu has unfolded.
      await page.waitForFunction(() => document.getElementById("quormenu_menuv_b1").style.clipPath === "", { timeout: bound(5000) });
      await hover(page, "#menuv_b1_1_item");
      check(await visible(page, "quormenu_menuv_b1_1"), "submenu opens");
      equal(errors.join("\n"), "", "errors");
    });

    await test("menus by keyboard: Tab passes closed menus; Enter, Space and Arrow Down open; Esc closes and gives focus back", async () => {
      const { page, errors } = await open(browser, "menu.html");
      const focused = () => page.evaluate(() => { const e = document.activeElement; return !e || e === document.body ? "(page)" : e.id || e.textContent; });
      const openMenus = () => page.$$eval("[id^=quormenu_]", (ms) => ms.filter((m) => getComputedStyle(m).visibility === "visible").map((m) => m.id.substring(9)).sort().join(" "));
      const expanded = () => page.$$eval("[aria-expanded]", (as) => as.map((a) => a.id + "=" + a.getAttribute("aria-expanded")).join(" "));
      const start = page.url();
      const steps = [
        // [keys, focus and open menus after them, what a screen reader hears of the buttons]
        [["Tab"], "menu_b1_item []", "menu_b1_item=false menu_b2_item=false menu_b1_1_item=false"],
        [["Tab"], "menu_b2_item []"],
        [["Shift+Tab"], "menu_b1_item []"],
        [["Enter"], "menu_b1_item [menu_b1]", "menu_b1_item=true menu_b2_item=false menu_b1_1_item=false"],
        [["Tab"], "menu_b1_1_item [menu_b1]"],
        [["Tab"], "Parts \"all\" [menu_b1]"],
        [["Shift+Tab"], "menu_b1_1_item [menu_b1]"],
        [["ArrowDown"], "Parts \"all\" [menu_b1]"],
        [["ArrowDown"], "menu_b1_1_item [menu_b1]"],
        [["ArrowRight"], "Hammer [menu_b1 menu_b1_1]", "menu_b1_item=true menu_b2_item=false menu_b1_1_item=true"],
        [["ArrowDown"], "Saw <fine> [menu_b1 menu_b1_1]"],
        [["Escape"], "menu_b1_1_item [menu_b1]"],
        [["Escape"], "menu_b1_item []", "menu_b1_item=false menu_b2_item=false menu_b1_1_item=false"],
        [["Space"], "menu_b1_item [menu_b1]"],
        [["Space"], "menu_b1_item []"],
        [["ArrowDown"], "menu_b1_1_item [menu_b1]"],
        [["Escape"], "menu_b1_item []"],
        [["Enter"], "menu_b1_item [menu_b1]"],
        [["Tab", "Tab", "Tab"], "menu_b2_item []"],
        [["Enter", "Tab"], "Team [menu_b2]"],
        [["Escape"], "menu_b2_item []"],
        [["Enter"], "menu_b2_item [menu_b2]"],
      ];
      const walk = [];
      for (const [keys, want, heard] of steps) {
        for (const key of keys) {
          if (key.startsWith("Shift+")) {
            await page.keyboard.down("Shift");
            await page.keyboard.press(key.substring(6));
            await page.keyboard.up("Shift");
          } else {
            await page.keyboard.press(key);
          }
        }
        const got = `${await focused()} [${await openMenus()}]`;
        walk.push(keys.join(",") + " -> " + got);
        equal(got, want, "after " + walk.join(" | "));
        if (heard) equal(await expanded(), heard, "aria-expanded after " + keys.join(","));
      }
      equal(page.url(), start, "Enter and Space on a closed button open its menu and keep the page");
      // Past the last entry of the last menu, Tab leaves the bar and the menu closes.
      await page.keyboard.press("Tab");
      await page.keyboard.press("Tab");
      await page.waitForFunction(() => getComputedStyle(document.getElementById("quormenu_menu_b2")).visibility === "hidden", { timeout: bound(5000) });
      equal(errors.join("\n"), "", "errors");
    });

    await test("a bar without a Selected state: the current page's button looks and hovers as the others do", async () => {
      const { page, errors } = await open(browser, "rollover-here.html");
      const current = await page.$$eval("[aria-current=page] img", (imgs) => imgs.map((i) => i.getAttribute("name")));
      equal(current.join(" "), "navc_b1", "the page's own button");
      equal(base(await imageSrc(page, "navc_b1")), "navc_b1.gif", "in its plain state");
      await hover(page, 'img[name="navc_b1"]');
      equal(base(await imageSrc(page, "navc_b1")), "navc_b1_over.gif", "hovered");
      await page.mouse.move(600, 500);
      equal(base(await imageSrc(page, "navc_b1")), "navc_b1.gif", "left again");
      equal(errors.join("\n"), "", "errors");
    });

    await test("buttons: the current page's button says so, the focus ring frames each button", async () => {
      const cases = [
        { file: "menu.html", current: ["menu_b1_item"], buttons: "a[id$=_item]:not(.menu_l)" },
        { file: "rollover-v.html", current: ["navv_b1"], buttons: "table a" },
        { file: "rollover-h.html", current: [], buttons: "table a" },
      ];
      for (const c of cases) {
        const { page, errors } = await open(browser, c.file);
        equal(await page.$eval("table", (t) => t.getAttribute("role")), "presentation", c.file + ": a layout table");
        const current = await page.$$eval("[aria-current=page]", (as) => as.map((a) => a.id || a.querySelector("img").getAttribute("name")));
        equal(current.join(" "), c.current.join(" "), c.file + ": aria-current");
        const links = await page.$$(c.buttons);
        check(links.length >= 2, c.file + ": buttons");
        for (const link of links.slice(0, 2)) {
          await link.focus();
          const frame = await link.evaluate((a) => {
            const o = a.getBoundingClientRect(), i = a.querySelector("img").getBoundingClientRect();
            return { same: [o.left - i.left, o.top - i.top, o.right - i.right, o.bottom - i.bottom].every((d) => Math.abs(d) < 0.5),
                     outline: getComputedStyle(a).outlineStyle };
          });
          check(frame.same, c.file + ": the focused link's box is its picture's");
          check(frame.outline !== "none", c.file + ": a focus ring");
        }
        equal(errors.join("\n"), "", c.file + ": errors");
        await page.close();
      }
    });

    await test("menus unfold, but not for visitors who asked for less motion", async () => {
      for (const reduce of [false, true]) {
        const page = await browser.newPage();
        await page.emulateMediaFeatures([{ name: "prefers-reduced-motion", value: reduce ? "reduce" : "no-preference" }]);
        await page.goto(require("url").pathToFileURL(require("path").join(pages, "menuv.html")).href, { waitUntil: "load" });
        // Every clip the menu is given, as it is given: the unfolding is over in a few frames,
        // sooner than a slow machine may look.
        await page.$eval("#quormenu_menuv_b2", (m) => {
          window.clips = [];
          new MutationObserver(() => window.clips.push(m.style.clipPath)).observe(m, { attributes: true, attributeFilter: ["style"] });
        });
        await hover(page, 'img[name="menuv_b2"]');
        check(await visible(page, "quormenu_menuv_b2"), "the menu opens");
        await page.waitForFunction(() => document.getElementById("quormenu_menuv_b2").style.clipPath === "", { timeout: bound(5000) });
        const clips = await page.evaluate(() => window.clips.filter((c) => c !== "").join(" | "));
        if (reduce) equal(clips, "", "shown whole at once");
        else check(clips.startsWith("inset("), "unfolding: " + clips);
        await page.close();
      }
    });

    await test("a page with names of its own: both bars work, the page keeps its names, the bars add only their entry points", async () => {
      const { page, errors } = await open(browser, "clash.html");
      equal(await page.evaluate(() => own), "true|row|object|7|3|function|0|page|page", "the page's own loc, tr, menu, frames, animate, clicked, gtype");
      const added = await page.evaluate(() => added.filter((k) => k !== "own" && k !== "added"));
      equal(added.join(" "), "IE5 endMainMenu endSubmenu mainMenuItem quorMenu quorNav startMainMenu startSubmenu submenuItem", "names the bars add");
      const images = await page.$$eval("img", (all) => all.map((i) => ({ src: i.src.substring(i.src.lastIndexOf("/") + 1), width: i.naturalWidth })));
      check(images.every((i) => i.width > 0), "every picture loads: " + JSON.stringify(images));
      await hover(page, 'img[name="menu_b1"]');
      check(await visible(page, "quormenu_menu_b1"), "the menu opens");
      equal(base(await imageSrc(page, "menu_b1")), "menu_b1_over.gif", "menu button rollover");
      equal(await page.$eval("#quormenu_menu_b1 a", (e) => getComputedStyle(e).backgroundColor), "rgba(240, 240, 240, 0.9)", "the menu's transparency");
      await hover(page, 'img[name="navh_b2"]');
      equal(base(await imageSrc(page, "navh_b2")), "navh_b2_over.gif", "rollover button");
      equal(await page.$eval('img[name="navh_b2"]', (i) => i.closest("a").getAttribute("href")), "js/../news.html", "links as the bar wrote them");
      equal(await page.evaluate(() => own), "true|row|object|7|3|function|0|page|page", "the page's names after the bars ran");
      equal(errors.join("\n"), "", "errors");
    });

    await test("menus stack above a page's fixed header and side bar of high z-index: every open entry is on top", async () => {
      const { page, errors } = await open(browser, "stacking.html");
      const covered = [];
      let underHeader = 0;
      const states = await eachMenuState(page, async (state) => {
        for (const c of await coveredEntries(page)) covered.push(state + ": " + c);
        // The entries lie where the page's header is: the check sees what it means to.
        underHeader += await page.evaluate(() => {
          const head = document.getElementById("head").getBoundingClientRect();
          return [...document.querySelectorAll("[id^=quormenu_] a")].filter((a) => {
            const r = a.getBoundingClientRect(), y = (r.top + r.bottom) / 2;
            return getComputedStyle(a).visibility === "visible" && y > head.top && y < head.bottom && r.width > 0;
          }).length;
        });
      });
      equal(states, 4, "closed, and three menus open in turn");
      check(underHeader >= 4, "entries in the header's area: " + underHeader);
      equal(covered.join("; "), "", "entries covered by the page");
      // The pointer reaches them: a submenu opens on its entry over the header.
      await hover(page, 'img[name="menu_b1"]');
      await hover(page, "#menu_b1_1_item");
      check(await visible(page, "quormenu_menu_b1_1"), "the submenu opens under the pointer");
      equal((await coveredEntries(page)).join("; "), "", "entries covered by the page, opened by the pointer");
      equal(errors.join("\n"), "", "errors");
    });

    await test("bars whose scripts run after parsing (defer, inserted by a script) appear where their tags stand and work", async () => {
      const page = await browser.newPage();
      const errors = [];
      page.on("console", (m) => { if (m.type() === "error" || /document\.write/i.test(m.text())) errors.push("console: " + m.text()); });
      page.on("pageerror", (e) => errors.push("page: " + e.message));
      page.on("requestfailed", (r) => errors.push("request: " + r.url()));
      await page.goto(require("url").pathToFileURL(require("path").join(pages, "defer.html")).href, { waitUntil: "load" });
      await page.waitForFunction(() => document.title === "inserted", { timeout: bound(5000) });
      const order = await page.evaluate(() => {
        const at = (e) => (e ? e.id || e.getAttribute("name") || e.tagName.toLowerCase() : "-");
        const tables = [...document.querySelectorAll("table[role=presentation]")];
        const following = (a, b) => !!(a.compareDocumentPosition(b) & Node.DOCUMENT_POSITION_FOLLOWING);
        return tables.map((t) => at(t.querySelector("img[name]")) + " after " + at(["before", "after", "above", "end"]
          .map((id) => document.getElementById(id)).filter((p) => following(p, t)).pop()) +
          " in " + at(t.parentNode)).join(", ");
      });
      equal(order, "menu_b1 after before in body, navv_b1 after above in slot", "each bar where its script tag stands");
      const menusAfter = await page.evaluate(() => !!(document.getElementById("after").compareDocumentPosition(
        document.querySelector("table.quormenu-bar")) & Node.DOCUMENT_POSITION_PRECEDING));
      check(menusAfter, "the menus' bar before the paragraph after its tag");
      equal(await page.$eval("#quormenu_menu_b1", (e) => getComputedStyle(e).backgroundColor), "rgb(240, 240, 240)", "the menus' style sheet");
      check(!(await visible(page, "quormenu_menu_b1")), "menus closed at first");
      await hover(page, 'img[name="menu_b1"]');
      check(await visible(page, "quormenu_menu_b1"), "a menu opens by the pointer");
      equal(base(await imageSrc(page, "menu_b1")), "menu_b1_over.gif", "button rollover");
      await page.mouse.move(700, 500);
      await page.waitForFunction(() => getComputedStyle(document.getElementById("quormenu_menu_b1")).visibility === "hidden", { timeout: bound(5000) });
      await page.focus("#menu_b2_item");
      await page.keyboard.press("Enter");
      await page.keyboard.press("ArrowDown");
      equal(await page.evaluate(() => document.activeElement.textContent + " " + document.getElementById("menu_b2_item").getAttribute("aria-expanded")),
            "Team true", "a menu opens by the keyboard and says so");
      await page.keyboard.press("Escape");
      await hover(page, 'img[name="navv_b3"]');
      equal(base(await imageSrc(page, "navv_b3")), "navv_b3_over.gif", "the rollovers swap on hover");
      await page.mouse.move(700, 500);
      equal(base(await imageSrc(page, "navv_b3")), "navv_b3.gif", "and back");
      equal(errors.join("\n"), "", "errors and document.write warnings");
    });

    for (const [name, body] of inBothBrowsers) await test(name, () => body(browser));

    await test("a bar loaded with async whose runtime comes later appears where its tag stands and works", async () => {
      const { page, errors } = await open(browser, "async.html");
      await page.waitForFunction(() => document.title === "loaded", { timeout: bound(5000) });
      const place = await page.evaluate(() => {
        const table = document.querySelector("table.quormenu-bar");
        const following = (a, b) => !!(a.compareDocumentPosition(b) & Node.DOCUMENT_POSITION_FOLLOWING);
        return !!table && following(document.getElementById("before"), table) && following(table, document.getElementById("after"));
      });
      check(place, "the bar between the paragraphs around its tag");
      await page.focus("#menuv_b2_item");
      await page.keyboard.press("Enter");
      check(await visible(page, "quormenu_menuv_b2"), "a menu opens");
      equal(errors.join("\n"), "", "errors");
    });

    await test("forced colours: menus keep an edge and their submenu arrows show", async () => {
      for (const name of ["menuv", "menu"]) {
        const page = await browser.newPage();
        // Chromium's own emulation (puppeteer's list of features lacks it).
        const session = await page.target().createCDPSession();
        await session.send("Emulation.setEmulatedMedia", { features: [{ name: "forced-colors", value: "active" }] });
        await page.goto(require("url").pathToFileURL(require("path").join(pages, name + ".html")).href, { waitUntil: "load" });
        await page.focus(`#${name}_b1_item`);
        await page.keyboard.press("Enter");
        await page.waitForFunction((id) => document.getElementById(id).style.clipPath === "", { timeout: bound(5000) }, "quormenu_" + name + "_b1");
        const edge = await page.$eval(`#quormenu_${name}_b1`, (m) => {
          const s = getComputedStyle(m);
          return { widths: [s.borderTopWidth, s.borderRightWidth, s.borderBottomWidth, s.borderLeftWidth].map(parseFloat),
                   styles: [s.borderTopStyle, s.borderRightStyle, s.borderBottomStyle, s.borderLeftStyle],
                   colour: s.borderTopColor, page: getComputedStyle(document.body).backgroundColor.replace(/rgba\(0, 0, 0, 0\)/, "rgb(255, 255, 255)") };
        });
        check(edge.widths.every((w) => w >= 1) && edge.styles.every((s) => s !== "none" && s !== "hidden"),
              `${name}: an edge all round: ${edge.widths} ${edge.styles}`);
        check(contrast(edge.colour, edge.page) >= 3, `${name}: the edge stands out from the page: ${edge.colour} on ${edge.page}`);
        // The arrow: in the entry's outer 16 pixels on its side, pixels that stand out from the
        // entry's background.
        const b = await box(page, `#${name}_b1_1_item`);
        const clip = { x: Math.floor(b.right) - 16, y: Math.floor(b.top) + 1, width: 14, height: Math.floor(b.bottom - b.top) - 2 };
        const pixels = (await screenshotPixels(page, clip)).flat();
        const counts = new Map();
        for (const p of pixels) counts.set(p.join(), (counts.get(p.join()) || 0) + 1);
        const ground = [...counts.entries()].sort((x, y) => y[1] - x[1])[0][0].split(",").map(Number);
        const arrow = pixels.filter((p) => Math.abs(luma(p) - luma(ground)) > 100).length;
        check(arrow >= 8, `${name}: the submenu arrow shows: ${arrow} pixels stand out from ${ground}`);
        await page.close();
      }
    });

    await test("the names a page gains from a bar are the README's list", async () => {
      const fs = require("fs"), path = require("path");
      const readme = fs.readFileSync(path.join(__dirname, "..", "..", "README.md"), "utf8").replace(/\s+/g, " ");
      const listed = (from, to) => {
        const start = readme.indexOf(from);
        check(start >= 0, "the README says: " + from);
        const text = readme.substring(start + from.length, readme.indexOf(to, start + from.length));
        return [...text.matchAll(/`([^`]+)`/g)].map((m) => m[1]).sort().join(" ");
      };
      const cases = [
        ["globals-menu.html", listed("A page with a bar of menus gains", ";")],
        ["globals-rollover.html", listed("a page with a bar of rollover buttons gains", ".")],
      ];
      for (const [file, names] of cases) {
        const { page, errors } = await open(browser, file);
        await page.waitForFunction(() => added !== null, { timeout: bound(5000) });
        equal((await page.evaluate(() => added)).join(" "), names, file + ": the names the page gained");
        equal(errors.join("\n"), "", file + ": errors");
        await page.close();
      }
    });

    await test("an older bar's script runs with today's runtime beside it", async () => {
      const { page, errors } = await open(browser, "legacy.html");
      equal(base(await imageSrc(page, "old_b1")), "old_b1.gif", "its button");
      await hover(page, 'img[name="old_b1"]');
      check(await visible(page, "quormenu_old_b1"), "its menu opens");
      equal(base(await imageSrc(page, "old_b1")), "old_b1_over.gif", "its rollover");
      equal(await page.$eval("#quormenu_old_b1 a", (a) => a.getAttribute("href")), "archive.html", "its entry's link");
      equal(await page.$eval("#quormenu_old_b1", (e) => { const s = getComputedStyle(e); return s.opacity + " " + s.backgroundColor; }), "1 rgba(255, 255, 255, 0.8)", "its transparency");
      equal(errors.filter((e) => !e.includes("news.html")).join("\n"), "", "errors");
    });

    await test("submenu arrows: Chromium draws them as they are meant", async () => {
      const { page, errors } = await open(browser, "menu.html");
      // The files' bytes as data addresses: a canvas gives no pixels of a file address.
      const fs = require("fs"), path = require("path");
      const data = (name) => "data:image/gif;base64," + fs.readFileSync(path.join(pages, name)).toString("base64");
      const drawn = await page.evaluate(async (first, second) => {
        const rows = async (src) => {
          const image = new Image();
          image.src = src;
          await image.decode();
          const canvas = document.createElement("canvas");
          canvas.width = image.naturalWidth;
          canvas.height = image.naturalHeight;
          const context = canvas.getContext("2d");
          context.drawImage(image, 0, 0);
          const data = context.getImageData(0, 0, canvas.width, canvas.height).data;
          const out = [];
          for (let y = 0; y < canvas.height; y++) {
            let row = "";
            for (let x = 0; x < canvas.width; x++) row += data[4 * (y * canvas.width + x) + 3] ? "#" : ".";
            out.push(row);
          }
          return out.join("|");
        };
        return [await rows(first), await rows(second)];
      }, data("menu_l.gif"), data("menu_l2.gif"));
      const arrow = "#........|##.......|###......|####.....|###......|##.......|#........";
      equal(drawn.join(" "), arrow + " " + arrow, "both arrows, 9 by 7");
      equal(errors.join("\n"), "", "errors");
    });

    await test("accessibility: no critical or serious axe-core finding, every menu open and closed", async () => {
      for (const file of ["menu.html", "menuv.html", "derived.html", "rollover-h.html", "rollover-v.html", "clash.html",
                          "legacy.html", "preview-menu.htm", "matte-dark.html"]) {
        const { page } = await open(browser, file);
        await checkAccessibility(page, file);
        await page.close();
      }
    });

    await test("pages the program writes: HTML5 that tidy finds no fault in, every picture there", async () => {
      for (const file of ["menu.html", "rollover-v.html", "preview-menu.htm", "matte-dark.html"]) {
        const { status, lines } = tidyReport(require("path").join(pages, file));
        check(status <= 1, file + ": tidy errors: " + lines.join("; "));
        equal(lines.join("; "), "", file + ": tidy warnings");
        const { page, errors } = await open(browser, file);
        equal(await page.evaluate(() => document.compatMode), "CSS1Compat", file + ": standards mode");
        const head = await page.evaluate(() => [document.documentElement.lang, document.characterSet,
          !!document.querySelector('meta[name=viewport]')].join(" "));
        check(/^en (UTF-8|windows-1252) true$/.test(head), file + ": lang, charset, viewport: " + head);
        const pictures = await page.$$eval("img", (all) => all.map((i) => ({ src: i.src, alt: i.getAttribute("alt"), width: i.naturalWidth, height: i.naturalHeight })));
        for (const p of pictures) {
          check(p.alt !== null, file + ": no alt on " + p.src);
          check(p.width > 0, file + ": not loaded: " + p.src);
        }
        if (file.startsWith("preview") || file.startsWith("matte")) {
          const logos = pictures.filter((p) => /Logo\.png$/.test(p.src)).map((p) => base(p.src) + " " + p.width + "x" + p.height);
          equal(logos.join(", "), "BarwrightLogo.png 128x48, QuorLogo.png 131x46", file + ": the header's pictures");
        }
        equal(errors.join("\n"), "", file + ": errors");
        await page.close();
      }
    });

    await test("menus by touch: a tap opens a menu and keeps the page, a tap elsewhere closes it, a second tap follows the link", async () => {
      const { page, errors } = await open(browser, "menu.html");
      await page.setViewport({ width: 800, height: 600, hasTouch: true, isMobile: true });
      const tap = async (selector) => { const b = await box(page, selector); await page.touchscreen.tap((b.left + b.right) / 2, (b.top + b.bottom) / 2); };
      const start = page.url();
      await tap('img[name="menu_b1"]');
      check(await visible(page, "quormenu_menu_b1"), "the first tap opens the menu");
      equal(page.url(), start, "and stays on the page");
      await tap("#menu_b1_1_item");
      check(await visible(page, "quormenu_menu_b1_1"), "a tap on an entry with a submenu opens the submenu");
      equal(page.url(), start, "still on the page");
      await page.touchscreen.tap(700, 500);
      check(!(await visible(page, "quormenu_menu_b1")) && !(await visible(page, "quormenu_menu_b1_1")), "a tap elsewhere closes the menus");
      equal(base(await imageSrc(page, "menu_b1")), "menu_b1.gif", "button back to Off");
      await tap('img[name="menu_b2"]');
      check(await visible(page, "quormenu_menu_b2"), "the other menu opens");
      equal(errors.join("\n"), "", "errors");
      // The page the link names is not written: the request for it is the proof.
      const followed = page.waitForRequest((r) => r.url().endsWith("/about.html"), { timeout: bound(5000) }).then(() => true, () => false);
      await tap('img[name="menu_b2"]');
      check(await followed, "the second tap follows the button's link");
    });

    await test("menu entries: padded on every side, a pointer cursor, no wrapped entry", async () => {
      const { page, errors } = await open(browser, "menu.html");
      await hover(page, 'img[name="menu_b1"]');
      const entries = await page.$$eval("#quormenu_menu_b1 a, #quormenu_menu_b1_1 a", (as) => as.map((a) => {
        const s = getComputedStyle(a);
        return { text: a.textContent, left: parseFloat(s.paddingLeft), right: parseFloat(s.paddingRight), cursor: s.cursor };
      }));
      check(entries.length >= 3, "entries");
      for (const e of entries) {
        check(e.left >= 6 && e.right >= 6, `${e.text}: side padding ${e.left} ${e.right}`);
        equal(e.cursor, "pointer", `${e.text}: cursor`);
      }
      const wrapped = await page.$$eval("#quormenu_menu_b1 a, #quormenu_menu_b1_1 a", (as) => as.filter((a) => {
        const r = document.createRange(); r.selectNodeContents(a); return r.getClientRects().length > 1; }).map((a) => a.textContent));
      equal(wrapped.join("|"), "", "entries on one line");
      const low = await page.$$eval("#quormenu_menu_b1 a, #quormenu_menu_b1_1 a", (as) => as.filter((a) => a.getBoundingClientRect().height < 24).map((a) => a.textContent + " " + a.getBoundingClientRect().height));
      equal(low.join("|"), "", "entries at least 24 pixels high");
      equal(errors.join("\n"), "", "errors");
    });

    await test("names beyond ASCII: the picture and the bar's script load on UTF-8 and windows-1252 pages", async () => {
      for (const file of ["names-utf8.html", "names-1252.html"]) {
        const { page, errors } = await open(browser, file);
        const shown = await page.$eval("#photo", (i) => i.complete && i.naturalWidth > 0);
        check(shown, file + ": the picture named Café Müller is shown");
        // The bar is written by its script: its buttons are there only when the script loaded.
        const buttons = await page.$$eval("table img", (imgs) => imgs.filter((i) => i.complete && i.naturalWidth > 0).length);
        equal(buttons, 2, file + ": the bar's buttons, written by the script of the bar named Menü");
        equal(errors.join("\n"), "", file + ": errors");
        await page.close();
      }
    });

    await test("names with characters no file name holds: the pictures load and each link finds its page", async () => {
      const { page, errors } = await open(browser, "filtered.html");
      const pictures = await page.$$eval("table img", (all) => all.map((i) => ({ src: i.src, width: i.naturalWidth })));
      equal(pictures.map((p) => base(p.src)).join(" "), "fil_ter_ed_b1.gif fil_ter_ed_b2.gif", "the buttons' pictures");
      for (const p of pictures) check(p.width > 0, "not loaded: " + p.src);
      const hrefs = await page.$$eval("table a", (as) => as.map((a) => a.getAttribute("href")));
      equal(hrefs.join(" "), "fil_ter_ed_.html sub/pa_ge_.html", "the links as the filter makes them");
      for (const [index, landed] of [[0, "fil_ter_ed_.html"], [1, "pa_ge_.html"]]) {
        const links = await page.$$("table a");
        await Promise.all([page.waitForNavigation(), links[index].click()]);
        equal(await page.$eval("#landed", (p) => p.textContent), landed, "the page the link leads to");
        await page.goBack();
      }
      equal(errors.join("\n"), "", "errors");
      await page.close();
    });

    await test("transparent GIF edges: mixed with the page colour they were exported for, no fringe", async () => {
      const dark = [0x10, 0x18, 0x20], light = [0xf4, 0xf4, 0xf0];
      const cases = [
        { gif: "matte-dark", truth: "matte-true-dark", page: dark, lighter: true },
        { gif: "matte-light", truth: "matte-true-light", page: light, lighter: false },
        // The control, exported against white: the check must see its fringe.
        { gif: "matte-white-on-dark", truth: "matte-true-dark", page: dark, lighter: true, fringes: true },
      ];
      const shot = async (file, extension) => {
        const { page, errors } = await open(browser, file + ".html");
        const b = await box(page, `img[src="${file}.${extension}"]`);
        check(b.right - b.left > 40 && b.bottom - b.top > 20, file + ": the graphic is shown");
        // A few pixels of the page all round.
        const clip = { x: Math.floor(b.left) - 4, y: Math.floor(b.top) - 4, width: Math.ceil(b.right - b.left) + 8, height: Math.ceil(b.bottom - b.top) + 8 };
        const pixels = await screenshotPixels(page, clip);
        equal(errors.filter((e) => e.includes(file)).join("\n"), "", file + ": errors");
        await page.close();
        return { clip, pixels };
      };
      for (const c of cases) {
        const gif = await shot(c.gif, "gif"), truth = await shot(c.truth, "png");
        equal(JSON.stringify(gif.clip), JSON.stringify(truth.clip), c.gif + ": laid out as its true picture");
        // The button's rounded corner is clear: the page shows through.
        equal(JSON.stringify(gif.pixels[6][6]), JSON.stringify(c.page), c.gif + ": the page at the graphic's corner");
        const { rim, found } = fringe(gif.pixels, truth.pixels, c.page, c.lighter);
        check(rim > 100, `${c.gif}: the graphic has a rim (${rim} pixels)`);
        if (c.fringes) check(found.length > rim / 4, `${c.gif}: the control shows its fringe (${found.length} of ${rim} rim pixels)`);
        else equal(JSON.stringify(found.slice(0, 5)), "[]", `${c.gif}: fringe pixels (${found.length} of ${rim})`);
      }
    });
  } finally {
    await browser.close();
  }
  const firefox = await launchFirefox(require("path").join(process.argv[3], "firefox"));
  try {
    for (const [name, body] of inBothBrowsers) await test("Firefox: " + name, () => body(firefox));
  } finally {
    await firefox.close();
  }
});
