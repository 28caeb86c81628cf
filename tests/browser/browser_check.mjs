// Shared by the browser tests: the command line, headless Chromium that calls out to nothing, a
// record of what a page failed to load, and checks that count their failures.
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
