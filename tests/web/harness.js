// What the browser tests share: headless Chromium and Firefox ESR from the machine's packages,
// named test cases that count passes and failures, checks, and pages opened with their errors
// collected.
"use strict";
const path = require("path");
const { pathToFileURL } = require("url");
const puppeteer = require("puppeteer-core");

const results = { passed: 0, failed: 0 };

// A bound on waiting for the page (its timers, its requests), given for a machine at its usual
// speed, times the run's patience (BW_TEST_PATIENCE, a whole number, 1 when unset).
const patience = (() => {
  const factor = parseInt(process.env.BW_TEST_PATIENCE || "1", 10);
  return factor >= 1 && factor <= 100 ? factor : 1;
})();
const bound = (milliseconds) => milliseconds * patience;

// BW_WEB_TESTS, when set, runs only the cases whose names it matches (a regular expression).
const only = process.env.BW_WEB_TESTS ? new RegExp(process.env.BW_WEB_TESTS) : null;

async function test(name, body) {
  if (only && !only.test(name)) return;
  try {
    await body();
    results.passed++;
    console.log("ok     " + name);
  } catch (error) {
    results.failed++;
    console.log("FAILED " + name + "\n       " + String((error && error.stack) || error).split("\n").join("\n       "));
  }
}

function check(condition, message) {
  if (!condition) throw new Error(message);
}
function equal(actual, expected, message) {
  if (actual !== expected) throw new Error(message + ": expected " + JSON.stringify(expected) + ", got " + JSON.stringify(actual));
}

function launch(profileFolder) {
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: true,
    userDataDir: profileFolder,
    timeout: bound(30000),
    protocolTimeout: bound(180000),
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
           "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
}

// Headless Firefox ESR from the machine's package, driven through WebDriver BiDi: started here
// on a port of its own choosing, which it names on its error output once it listens.
async function launchFirefox(profileFolder) {
  const { spawn } = require("child_process");
  require("fs").mkdirSync(profileFolder, { recursive: true });
  const firefox = spawn(process.env.FIREFOX || "/usr/bin/firefox-esr",
                        ["--headless", "--no-remote", "--profile", profileFolder, "--remote-debugging-port", "0"],
                        { stdio: ["ignore", "ignore", "pipe"] });
  const endpoint = await new Promise((resolve, reject) => {
    let text = "";
    const timer = setTimeout(() => reject(new Error("Firefox named no WebDriver BiDi address: " + text)), bound(60000));
    firefox.on("error", (error) => { clearTimeout(timer); reject(error); });
    firefox.on("exit", (code) => { clearTimeout(timer); reject(new Error("Firefox ended (" + code + "): " + text)); });
    firefox.stderr.on("data", (data) => {
      text += data;
      const m = text.match(/WebDriver BiDi listening on (ws:\/\/\S+)/);
      if (m) {
        clearTimeout(timer);
        resolve(m[1]);
      }
    });
  }).catch((error) => {
    firefox.kill();
    throw error;
  });
  firefox.removeAllListeners("exit");
  firefox.stderr.resume();
  const browser = await puppeteer.connect({ browserWSEndpoint: endpoint + "/session", protocol: "webDriverBiDi",
                                            protocolTimeout: bound(180000) });
  // Closing ends the session and Firefox with it; the process is waited for.
  const ended = new Promise((resolve) => firefox.on("exit", resolve));
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close().catch(() => firefox.kill());
    await Promise.race([ended, new Promise((resolve) => setTimeout(resolve, bound(10000)))]);
    if (firefox.exitCode === null) firefox.kill("SIGKILL");
  };
  return browser;
}

// Opens a page from a folder and collects its console errors, page errors and failed requests.
async function open(browser, folder, file) {
  return openAddress(browser, pathToFileURL(path.join(folder, file)).href);
}

// The same for a page by its address.
async function openAddress(browser, address) {
  const page = await browser.newPage();
  page.setDefaultTimeout(bound(30000));
  const errors = [];
  page.on("console", (m) => { if (m.type() === "error") errors.push("console: " + m.text()); });
  page.on("pageerror", (e) => errors.push("page: " + e.message));
  page.on("requestfailed", (r) => errors.push("request: " + r.url()));
  await page.goto(address, { waitUntil: "load" });
  return { page, errors };
}

// Serves the files of a folder over HTTP on the loopback interface, on a port of the system's
// choosing, as a web server gives a site (a browser may apply a page's rules, its policy of
// nonces for one, only to pages it has from a server). Resolves to { address, close }.
function serveFolder(folder) {
  const http = require("http"), fs = require("fs");
  const root = path.resolve(folder);
  const types = { ".html": "text/html", ".htm": "text/html", ".js": "text/javascript", ".gif": "image/gif",
                  ".png": "image/png", ".jpg": "image/jpeg", ".css": "text/css" };
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, "http://localhost").pathname);
    // A browser asks every server for its icon: the pages have none, and that is no error.
    if (name === "/favicon.ico") {
      response.writeHead(204).end();
      return;
    }
    const file = path.join(root, path.normalize(name));
    if (!file.startsWith(root + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    fs.readFile(file, (error, data) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, { "Content-Type": types[path.extname(file).toLowerCase()] || "application/octet-stream" });
      response.end(data);
    });
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => resolve({
      address: `http://127.0.0.1:${server.address().port}/`,
      close: () => new Promise((done) => {
        server.close(done);
        server.closeAllConnections();
      }),
    }));
  });
}

// axe-core's checks of a page as it is now: the violations, each with its rule, impact and a
// few of the elements it found.
const axeSource = require("fs").readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");
// With a scope (a selector), only what it selects is checked.
async function axeViolations(page, scope) {
  if (!(await page.evaluate(() => typeof window.axe === "object"))) await page.evaluate(axeSource);
  const result = await page.evaluate((scope) => window.axe.run(scope || document, { resultTypes: ["violations"] }), scope || "");
  return result.violations.map((v) => ({ id: v.id, impact: v.impact, nodes: v.nodes.length,
                                         where: v.nodes.slice(0, 3).map((n) => n.target.join(" ")) }));
}

// Runs check(label) with the page's menus all closed, then with each menu open in turn (with
// the menus that lead to it), opened as a keyboard user opens them. Returns how many states.
async function eachMenuState(page, check) {
  await check("closed");
  const items = await page.$$eval("[aria-haspopup][aria-controls]", (as) => as.map((a) => a.id));
  for (const id of items) {
    const name = id.replace(/_item$/, "");
    const m = name.match(/^(.*_b\d+)((?:_\d+)*)$/);
    if (!m) continue;
    const chain = [m[1]];
    for (const part of m[2].split("_").slice(1)) chain.push(chain[chain.length - 1] + "_" + part);
    await page.evaluate(() => window.quorMenu && window.quorMenu.close());
    for (const step of chain) {
      await page.focus("#" + step + "_item");
      await page.keyboard.press("Enter");
    }
    const open = await page.evaluate(() => window.quorMenu.openMenus().join(" "));
    if (open !== chain.join(" ")) throw new Error("opening " + chain.join(" ") + " left open: " + open);
    await check(name + " open");
  }
  await page.evaluate(() => window.quorMenu && window.quorMenu.close());
  return items.length + 1;
}

// Runs axe-core on every menu state of a page and fails on any critical or serious violation;
// prints the figures of every state. On a page the user wrote, the scope is the bar: its layout
// tables and its menus.
const barScope = "table[role=presentation], [id^=quormenu_]";
async function checkAccessibility(page, label, scope) {
  const serious = [];
  const counts = { critical: 0, serious: 0, moderate: 0, minor: 0 };
  const rules = new Set();
  let states = 0;
  await eachMenuState(page, async (state) => {
    states++;
    for (const v of await axeViolations(page, scope)) {
      counts[v.impact] = (counts[v.impact] || 0) + 1;
      rules.add(v.id);
      if (v.impact === "critical" || v.impact === "serious") serious.push(`${state}: ${v.id} (${v.impact}) at ${v.where.join(", ")}`);
    }
  });
  console.log(`       axe ${label}${scope ? " (the bar)" : ""}: ${states} states, critical ${counts.critical}, serious ${counts.serious}, ` +
              `moderate ${counts.moderate}, minor ${counts.minor}` + (rules.size ? ` (${[...rules].sort().join(", ")})` : ""));
  if (serious.length) throw new Error("accessibility: " + serious.join("; "));
}

// tidy's judgement of a page written by the program: its errors and its warnings, less the
// snippet's own marker attribute, which finds the bar in the page again.
function tidyReport(file) {
  const { spawnSync } = require("child_process");
  const run = spawnSync("tidy", ["-q", "-e", file], { encoding: "utf8" });
  if (run.error) throw new Error("tidy: " + run.error.message);
  const lines = run.stderr.split("\n").filter((l) => l.trim() && !l.includes('proprietary attribute "barwright"'));
  return { status: run.status, lines };
}

// The file name of an image source.
const base = (src) => src.substring(src.lastIndexOf("/") + 1);

// Runs the cases, prints "N passed, N failed" last and exits non-zero on any failure.
function run(cases) {
  cases()
    .then(() => {
      console.log(`${results.passed} passed, ${results.failed} failed`);
      process.exit(results.failed ? 1 : 0);
    })
    .catch((error) => {
      console.log(String((error && error.stack) || error));
      console.log(`${results.passed} passed, ${results.failed + 1} failed`);
      process.exit(1);
    });
}

module.exports = { test, check, equal, launch, launchFirefox, open, openAddress, serveFolder, base, run, bound, axeViolations, eachMenuState, checkAccessibility, barScope, tidyReport };
