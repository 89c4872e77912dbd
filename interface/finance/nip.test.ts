import { describe, expect, it } from "vitest";
import { digitsOnly, taxNumberValid, validateNip } from "./nip";

describe("digitsOnly", () => {
  it.each([
    ["PL 111-111-11-11", "1111111111"],
    ["abc", ""],
    ["", ""],
    ["12 34\t5", "12345"],
    // Full-width and Arabic-Indic digits are not decimal digits 0-9.
    ["１２3", "3"],
  ])("%j -> %j", (text, want) => {
    expect(digitsOnly(text)).toBe(want);
  });
  it("treats a missing text as empty", () => {
    expect(digitsOnly(undefined)).toBe("");
    expect(digitsOnly(null)).toBe("");
  });
});

describe("validateNip", () => {
  it.each([
    // 1*(6+5+7+2+3+4+5+6+7) = 45, 45 mod 11 = 1 = tenth digit
    ["1111111111", "1111111111"],
    ["PL 111-111-11-11", "1111111111"],
    ["pl1111111111", "1111111111"],
    // 5*6+2*5+6*7+2*2+8*3+4*4+0*5+0*6+9*7 = 30+10+42+4+24+16+0+0+63 = 189, 189 mod 11 = 2
    ["526-284-00-92", "5262840092"],
    // 0*6+0*5+0*7+0*2+0*3+0*4+0*5+0*6+0*7 = 0, 0 mod 11 = 0
    ["0000000000", "0000000000"],
  ])("%j is valid as %j", (text, normalized) => {
    expect(validateNip(text)).toEqual({ valid: true, normalized });
  });

  it.each([
    ["", "nip_empty"],
    ["no digits here", "nip_empty"],
    ["PL --", "nip_empty"],
    ["111111111", "nip_length"], // nine digits
    ["11111111111", "nip_length"], // eleven digits
    ["1", "nip_length"],
    // 1*6+2*5+3*7+4*2+5*3+6*4+7*5+8*6+9*7 = 6+10+21+8+15+24+35+48+63 = 230, 230 mod 11 = 10
    ["1234567890", "nip_checksum_invalid"],
    ["1234567899", "nip_checksum_invalid"],
    ["123-456-78-95", "nip_checksum_invalid"],
    // same first nine as 1111111111 (remainder 1) but tenth digit 2
    ["1111111112", "nip_checksum_mismatch"],
    ["5262840091", "nip_checksum_mismatch"],
  ])("%j -> %s", (text, error) => {
    expect(validateNip(text)).toEqual({ valid: false, error });
  });

  it("never throws on a missing text", () => {
    expect(validateNip(undefined)).toEqual({ valid: false, error: "nip_empty" });
  });
});

describe("taxNumberValid", () => {
  it.each([
    ["", true],
    ["   ", true],
    ["526-284-00-92", true],
    ["PL 5262840092", true],
    ["DE123456789", true], // another country's number is not held to the NIP's checksum
    ["CZ 12345678", true],
    ["123", false], // the case a user typed: three digits
    ["5262840091", false], // checksum mismatch
    ["PL123", false],
    ["abc", false],
    ["abcd", false], // a country prefix alone makes no number
  ])("%j -> %s", (text, valid) => {
    expect(taxNumberValid(text)).toBe(valid);
  });
});
