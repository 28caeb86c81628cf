// Shared by the browser tests: the command line, headless Chromium that calls out to nothing, a
// record of what a page failed to load, checks that count their failures, and the layout check of
// a page at phone and desktop width.
import { mkdirSync } from 'node:fs';
import { chromium } from 'playwright-core';

let failures = 0;

// The arguments after the script's name; the first two (the address and Chromium) are required.
export function commandLine(usage) {
  const args = process.argv.slice(2);
  if (!args[0] || !args[1]) {
    console.error(`usage: ${usage}`);
    process.exit(2);
  }
  return args;
}

// Prints one line per check; `detail` is shown when the check fails.
export function check(label, ok, detail = '') {
  console.log(`${ok ? 'ok' : 'FAILED'}: ${label}${ok || !detail ? '' : ` (${detail})`}`);
  if (!ok) failures++;
}

// Chromium at `executablePath`, headless, kept from calling out to its own services (the test
// machine may have no network).
export function launch(executablePath) {
  return chromium.launch({
    executablePath,
    headless: true,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
}

// A list that collects every answer of `page` with status 400 or more and every failed request.
export function failedLoads(page) {
  const broken = [];
  page.on('response', (response) => {
    if (response.status() >= 400) broken.push(`${response.status()} ${response.url()}`);
  });
  page.on('requestfailed', (request) => broken.push(`failed ${request.url()}`));
  return broken;
}

// Ends the test: exit code 1 after the count of failed checks, otherwise `passed` is printed.
export function finish(passed) {
  if (failures) {
    console.log(`${failures} check(s) failed`);
    process.exit(1);
  }
  console.log(passed);
}

// Opens `url` on a 390-pixel phone and on a 1280-pixel screen, takes a screenshot of each
// (`${shots}/${name}-390.png`, `-1280.png`) and checks that the page needs no sideways scrolling
// and that every picture on it has loaded.
export async function checkLayout(browser, url, name, shots) {
  for (const width of [390, 1280]) {
    const page = await browser.newPage({ viewport: { width, height: width < 500 ? 844 : 900 },
                                         isMobile: width < 500 });
    try {
      await page.goto(url);
      await page.waitForLoadState('load');
      const scrollWidth = await page.evaluate(() => document.documentElement.scrollWidth);
      check(`${name} at ${width} pixels: no sideways scrolling`, scrollWidth <= width,
            `${scrollWidth} pixels wide`);
      const pictures = await page.locator('img').evaluateAll((list) =>
          list.map((image) => [image.src, image.complete && image.naturalWidth > 0]));
      const broken = pictures.filter(([, loaded]) => !loaded).map(([src]) => src);
      check(`${name} at ${width} pixels: all ${pictures.length} pictures load`,
            broken.length === 0, broken.join(' '));
      const fontSize = await page.evaluate(() =>
          parseFloat(getComputedStyle(document.body).fontSize));
      check(`${name} at ${width} pixels: text of readable size`, fontSize >= 14, `${fontSize}px`);
      if (shots) {
        mkdirSync(shots, { recursive: true });
        await page.screenshot({ path: `${shots}/${name}-${width}.png`, fullPage: true });
      }
    } finally {
      await page.close();
    }
  }
}
